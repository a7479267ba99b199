// The first process of a run: mxcalc-cases-init, an executable of its own
// that holds nothing but this, so that a program that reaches it can learn
// nothing from it. In the sandbox it is the PID namespace's init; without
// it, a subreaper that ends with the checker. It confines and starts the
// program (confine.h), reaps every process below it, ends them all when the
// program exits or a limit is reached, and reports on descriptor 3 how the
// run ended, its CPU time and its peak memory.
//
// With a cgroup of the run's own (cgroup.h), descriptors 4 and 5 hold its
// CPU and memory usage files, which the init reads for the CPU limit and
// the sampled peak; the kernel holds the memory and process limits. Without
// one the limits are per process, and the init does what it can above them:
// it sums the resident memory of the tree at each poll and ends the run at
// the limit, and counts the CPU time of every process it has seen, up to
// its last sighting, waited for or not.
#pragma once

#include <string>
#include <vector>

#include "cases/box/confine.h"

namespace mxcalc_cases {

inline constexpr const char* init_program_name = "mxcalc-cases-init";
inline constexpr int init_report_fd = 3;
inline constexpr int init_cpu_fd = 4;     // with a cgroup
inline constexpr int init_memory_fd = 5;  // with a cgroup

struct init_limits {
  double cpu_seconds = 10;          // of the whole tree
  double wall_seconds = 30;         // from the program's start
  long long memory_bytes = 0;       // each process's address space; 0: no limit
  long long tree_memory_bytes = 0;  // the tree's resident memory, summed at each poll; 0: none
  long long file_bytes = 0;         // each file a process writes; 0: no limit
  long processes = 64;              // 0: no limit
  long open_files = 0;              // each process's descriptors; 0: as inherited
  int cgroup = 0;                   // 1 or 2: the version whose usage files are on 4 and 5
  long uid = 0;                     // the program's user and group; 0: the init's
  bool in_box = false;              // PID 1 of a namespace: kill(-1) ends the rest
  bool probe = false;               // only start the program, end it at once
};

// How a run ended, as the init reports it.
struct init_report {
  enum class end {
    exited,
    signaled,
    cpu_limit,
    wall_limit,
    exec_failed,
    confine_failed,
    memory_limit,  // the tree's summed memory reached tree_memory_bytes
  };
  end how = end::exited;
  int value = 0;  // the exit status, the signal, or the errno of exec or of step
  confine_step step = confine_step::none;  // for confine_failed
  double cpu_seconds = 0;
  double wall_seconds = 0;
  long long peak_bytes = 0;  // the cgroup's sampled usage, or the tree's summed resident size
};

// The init's arguments for a run of program (a path) with argv.
std::vector<std::string> init_arguments(const init_limits& limits, const std::string& program,
                                        const std::vector<std::string>& argv);

// The init's main: a = its arguments. Returns its exit status (0 once it has
// reported; 2 for arguments it cannot read).
int box_init_main(const std::vector<std::string>& a);

// The report's one line, and reading it back; false for anything else.
std::string report_line(const init_report& r);
bool parse_report(const std::string& text, init_report* r);

}  // namespace mxcalc_cases
