// The processes below a run, as the kernel lists them: their CPU time and
// memory, and ending every one of them. Linux reads /proc; elsewhere nothing
// below the direct child can be listed, and the lists are empty.
#pragma once

#include <sys/types.h>

#include <vector>

namespace mxcalc_cases {

struct process_info {
  pid_t pid = 0, parent = 0;
  double cpu_seconds = 0;              // its own and that of the children it waited for
  double own_cpu_seconds = 0;          // its own alone
  unsigned long long start_ticks = 0;  // when it started: with pid, which process it is
  long long resident_bytes = 0;
  bool zombie = false;  // ended, not yet reaped
};

// Every process the system shows (in a PID namespace: those of the box).
std::vector<process_info> list_processes();

// The processes of list whose chain of parents reaches root (root excluded).
std::vector<process_info> descendants(const std::vector<process_info>& list, pid_t root);

// Kills every descendant of root until none is left; the caller reaps them
// where they are its children (as a subreaper they all end up so).
void kill_descendants(pid_t root);

// As root: kills every process of uid (a run's own), wherever it is, from
// a child that takes that uid.
void kill_user_processes(uid_t uid);

// Makes this process the parent of every orphan below it (Linux).
void become_subreaper();

}  // namespace mxcalc_cases
