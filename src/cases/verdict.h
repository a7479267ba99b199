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

#include "cases/box_init.h"
#include "cases/cgroup.h"
#include "cases/run_limits.h"

namespace mxcalc_cases {

// How a run ended, as the runner saw it.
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

// A byte count in megabytes for messages: "250.3 MB".
std::string megabytes(long long bytes);

// Where two results differ, in a few words: the first differing element of
// two matrices ("row 3, column 17: expected 500, got 501"), their shapes
// ("expected 3x4, got 3x5"), or the first differing byte with a short escaped
// excerpt of each.
std::string describe_difference(std::string_view expected, std::string_view got);

// Where two outputs first differ, as a few dozen bytes of each around it,
// the differing element (or byte) apart, each part escaped().
struct difference_excerpt {
  std::string expected_before, expected_mark, expected_after;
  std::string got_before, got_mark, got_after;
};
difference_excerpt excerpt_difference(std::string_view expected, std::string_view got);

// The last lines of a program's standard error, escaped, at most `lines`
// lines of at most 160 bytes each; empty for empty text.
std::string text_tail(std::string_view text, size_t lines);

// Text with CR, NUL, other control and high bytes made visible.
std::string escaped(std::string_view text);

// "SIGSEGV", or "signal N" for one without a common name.
std::string signal_name(int signal);

}  // namespace mxcalc_cases
