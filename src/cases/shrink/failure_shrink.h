// The shrink of a failing case: the smallest instance found on which the
// program still fails as it did (the same verdict, signal, statuses or
// limit), for shrink and for grade's feedback. How a candidate is run is
// the caller's: shrink runs it at once, grade in the stream of its runs.
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <string>

#include "cases/check/verdict.h"
#include "cases/shrink/passes.h"

namespace mxcalc_cases {

// What a run of a candidate came to, against its references.
struct candidate_run {
  verdict result;
  std::string out, err;
  reference expected;  // mxcalc's answer to the candidate
};

// Runs the program on text and judges it against ref; false where it could
// not be run (nothing is then learnt of the text).
using candidate_runner =
    std::function<bool(const std::string& text, const reference& ref, candidate_run* run)>;

struct shrink_bounds {
  size_t max_runs = 500;  // the first run included
  std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();
  const volatile std::sig_atomic_t* stop = nullptr;
};

struct shrink_result {
  bool failed = false;  // the first run failed: else nothing was shrunk
  candidate_run first;  // the first run's
  std::string text;     // the smallest failing text found
  candidate_run last;   // its run's
  size_t runs = 0;
};

// Whether two failures are the same for a shrink.
bool same_failure(const verdict& a, const verdict& b);

shrink_result shrink_failure(const std::string& text, const candidate_runner& run,
                             const shrink_bounds& bounds, const pass_logger& log);

}  // namespace mxcalc_cases
