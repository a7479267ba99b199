// How a run of the checked program ended, as the runner saw it: what its
// init reported, with its cgroup's counts, and what it wrote.
#pragma once

#include <string>

#include "cases/box/box_init.h"
#include "cases/box/cgroup.h"

namespace mxcalc_cases {

struct run_outcome {
  bool started = true;  // false: it could not be set up (failure says why)
  std::string failure;
  init_report report;                            // from the run's init, with the cgroup's counts
  cgroup_version limits = cgroup_version::none;  // where memory and CPU were counted
  long oom_kills = 0;                            // processes the kernel killed at the memory limit
  long limit_hits = 0;                           // times a charge met the memory limit
  bool output_over = false;                      // a stream held more than the output limit
  double seconds = 0;                            // wall-clock, as the checker saw it
  std::string out, err;                          // each at most the output limit
};

}  // namespace mxcalc_cases
