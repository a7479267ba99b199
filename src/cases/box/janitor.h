// What outlives a checker killed without warning (SIGKILL): a child that
// waits for the end of a pipe that only the checker writes, then ends the
// runs still going and removes the scratch folder. Each run is a process
// group of its own, which the checker names on the pipe as it starts and
// before it reaps it, so that a group is never named once its number can
// be another's. It removes the runs' cgroups too, and what is left in them.
#pragma once

#include <sys/types.h>

#include <string>

#include "cases/box/cgroup.h"

namespace mxcalc_cases {

// The folder beside scratch where builds work (grade): the janitor removes
// it with the scratch folder.
inline std::string builds_folder(const std::string& scratch) {
  return scratch + ".builds";
}

// Starts the janitor for scratch; returns the pipe's write end, or -1.
int start_janitor(const std::string& scratch, const cgroup_place& cgroups);

// The run whose process group is group has started, or is about to be reaped.
void run_started(int janitor, pid_t group);
void run_ending(int janitor, pid_t group);

}  // namespace mxcalc_cases
