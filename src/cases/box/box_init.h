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

#include "cases/box/init_protocol.h"

namespace mxcalc_cases {

// The init's main: a = its arguments. Returns its exit status (0 once it has
// reported; 2 for arguments it cannot read).
int box_init_main(const std::vector<std::string>& a);

}  // namespace mxcalc_cases
