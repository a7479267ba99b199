// What a run of the checked program came to, against a case's references.
// Verdicts, the first that matches wins: not-run (the run could not be set
// up), cannot-run (the program could not be started), output-limit,
// timed-out (CPU or wall time), memory-limit (per process only: the tree's
// summed memory reached the limit), passed (the references matched,
// whatever the run's memory), memory-limit (a failed run: the kernel killed
// a process at the cgroup's limit, or refused memory there and the run
// failed; per process only, its peak came near the limit), crashed (with
// the signal's name), wrong-status, wrong-output, wrong-error-output.
#pragma once

#include <string>
#include <string_view>

#include "cases/box/run_limits.h"
#include "cases/box/run_outcome.h"

namespace mxcalc_cases {

struct expected_result {
  int status = 0;
  std::string out, err;
};

struct verdict {
  std::string name;  // "passed", "wrong-output", ...
  std::string message;
  bool passed() const { return name == "passed"; }
};

// program is the name the messages give the program ("./solver").
verdict judge(const run_outcome& run, const expected_result& expected, const run_limits& limits,
              const std::string& program);

}  // namespace mxcalc_cases
