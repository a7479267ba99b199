// Runs the checked program once per case, several at a time. Each run starts
// mxcalc-cases-init (box_init.h), in the sandbox or, without it, directly as
// a subreaper, in a cgroup of its own where one can be had (cgroup.h); the
// init starts the program, holds it to its limits and reports. Standard
// input is a private copy of the case's input; standard output and error
// are pipes the checker reads as they fill, so a stream takes no disk and
// no more memory than the output limit; no other descriptor is passed. It
// is never run through a shell. The checker sleeps in poll() until a pipe
// fills, a run ends (SIGCHLD) or a backstop is due.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cases/box/box_init.h"
#include "cases/box/cgroup.h"
#include "cases/box/run_limits.h"
#include "cases/box/run_outcome.h"
#include "cases/box/sandbox.h"

namespace mxcalc_cases {

struct run_plan {
  std::string init;     // mxcalc-cases-init
  std::string program;  // the program's absolute path, the same in the box
  // As given, but for the arguments that name files, which are absolute
  // (the program runs in a folder of its own); argv[0] is the program's name.
  std::vector<std::string> argv;
  run_limits limits;
  std::string scratch;  // a private folder for the runs' files
  bool boxed = false;
  box_plan box;          // when boxed
  uid_t first_uid = 0;   // as root: slot k runs as first_uid + k; 0: as we are
  cgroup_place cgroups;  // where each run's cgroup goes; none: per-process limits
  int janitor = -1;      // janitor.h; -1: none
  // The folder the program works in and may write (a build's copy of the
  // sources), given to each run's uid; empty: a fresh one for each run.
  std::string workdir;
};

// Runs the plan on every input, at most `parallel` at once, and calls done
// with the input's index and outcome as each ends; where done returns false,
// no run starts after it, and those running end as they would. Stops early,
// ending every running program, when *stop becomes nonzero; returns false
// then.
using run_done = std::function<bool(size_t, const run_outcome&)>;
bool run_jobs(const run_plan& plan, const std::vector<std::string>& inputs, int parallel,
              const run_done& done, const volatile std::sig_atomic_t* stop);

// One run of a stream: the plan (which outlives the stream and stays as it
// was when first given: the stream keeps its start by its address), the
// job's number for done, and the input.
struct run_request {
  const run_plan* plan = nullptr;
  size_t job = 0;
  std::string input;
};

// Runs of several plans at once: next fills in the next run and returns
// true, or returns false when it has none now; it is asked again after each
// run ends, and the stream returns once it has none and none runs. done and
// stop as for run_jobs.
bool run_stream(int parallel, const std::function<bool(run_request*)>& next, const run_done& done,
                const volatile std::sig_atomic_t* stop);

// Starts the program once, as a run would, and ends it at once: whether it
// can be started there. Returns the init's report, or false with what went
// wrong before it (for the sandbox: bubblewrap's message).
bool probe_run(const run_plan& plan, init_report* report, std::string* error);

}  // namespace mxcalc_cases
