// What a run of the checked program came to, against a case's references.
// Verdicts, the first that matches wins: crashed (with the signal's name),
// timed-out, memory-limit, output-limit, wrong-status, wrong-output,
// wrong-error-output, passed.
#pragma once

#include <string>
#include <string_view>

namespace mxcalc_cases {

// How a run ended, as the runner saw it.
struct run_outcome {
  int exit_status = 0;  // when it exited
  int signal = 0;       // a signal that ended it, not one that a limit caused
  bool timed_out = false;
  bool memory_limit = false;
  bool output_limit = false;
  double seconds = 0;  // wall-clock
  std::string out, err;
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

verdict judge(const run_outcome& run, const expected_result& expected);

// Where two results differ, in a few words: the first differing element of
// two matrices ("row 3, column 17: expected 500, got 501"), their shapes
// ("expected 3x4, got 3x5"), or the first differing byte with a short escaped
// excerpt of each.
std::string describe_difference(std::string_view expected, std::string_view got);

// Text with CR, NUL, other control and high bytes made visible.
std::string escaped(std::string_view text);

// "SIGSEGV", or "signal N" for one without a common name.
std::string signal_name(int signal);

}  // namespace mxcalc_cases
