// What the checker and a run's init say to each other: the init's
// arguments (the limits, then the program), and its one-line report of how
// the run ended. Both ways in this one file, so that they cannot drift.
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

// The init's arguments for a run of program (a path) with argv, and
// reading them back: false for arguments the init cannot read; *rest is
// the index of the program in a.
std::vector<std::string> init_arguments(const init_limits& limits, const std::string& program,
                                        const std::vector<std::string>& argv);
bool parse_limits(const std::vector<std::string>& a, init_limits* limits, size_t* rest);

// The report's one line, and reading it back; false for anything else.
std::string report_line(const init_report& r);
bool parse_report(const std::string& text, init_report* r);

}  // namespace mxcalc_cases
