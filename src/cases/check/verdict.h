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
#include "cases/set/case_set.h"

namespace mxcalc_cases {

enum class verdict_kind {
  passed,
  not_run,
  cannot_run,
  output_limit,
  memory_limit,
  timed_out,
  crashed,
  wrong_status,
  wrong_output,
  wrong_error_output,
  flaky,  // repeated runs of one case disagreed (check --repeat)
};

// The kind's name in messages and reports ("wrong-output"), and back; the
// one table of them.
const char* kind_name(verdict_kind kind);
bool parse_kind(std::string_view name, verdict_kind* kind);

struct verdict {
  verdict_kind kind = verdict_kind::passed;
  std::string message;
  // What a failure of its kind names, beside the message: crashed, the
  // signal; wrong-status, the status and the one expected; timed-out,
  // whether the wall clock (not CPU time) ran out.
  int value = 0, expected = 0;
  bool wall_time = false;
  bool passed() const { return kind == verdict_kind::passed; }
  const char* name() const { return kind_name(kind); }
};

// program is the name the messages give the program ("./solver").
verdict judge(const run_outcome& run, const reference& expected, const run_limits& limits,
              const std::string& program);

}  // namespace mxcalc_cases
