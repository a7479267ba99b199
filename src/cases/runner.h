// Runs the checked program once per case, several at a time, each in a
// process group of its own with its limits: CPU time (with a wall-clock
// backstop of three times the limit), address space, and the bytes it may
// write. Its standard streams go to files; it is never run through a shell.
#pragma once

#include <csignal>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "cases/verdict.h"

namespace mxcalc_cases {

struct run_limits {
  double cpu_seconds = 10;
  long memory_mb = 0;                      // 0: no limit
  size_t output_bytes = size_t{16} << 20;  // a stream's cap
};

struct run_job {
  std::string input_path;          // standard input
  std::string out_path, err_path;  // made and filled by the run
};

// Runs argv on every job, at most `parallel` at once, and calls done with
// the job's index and outcome as each ends. Stops early, ending every
// running program, when *stop becomes nonzero; returns false then.
bool run_jobs(const std::vector<std::string>& argv, const std::vector<run_job>& jobs,
              const run_limits& limits, int parallel,
              const std::function<void(size_t, const run_outcome&)>& done,
              const volatile std::sig_atomic_t* stop);

// Where argv[0] is found, as execvp would find it, or an error text.
bool find_program(const std::string& name, std::string* path, std::string* error);

}  // namespace mxcalc_cases
