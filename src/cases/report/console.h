// What check prints while it runs: a line for each case, in case order (a
// run that ends early waits for those before it), the details a student
// needs under each failure, a progress line on a terminal, and the summary.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "cases/report/reports.h"

namespace mxcalc_cases {

struct console_style {
  bool terminal = false, color = false, quiet = false, verbose = false;
};

class console {
 public:
  console(std::ostream& out, console_style style, size_t total);

  // Case index has ended; prints every case up to the first not yet ended.
  void finished(size_t index, const case_report& report);

  // The subset, the failing cases as --cases takes them, the counts by
  // verdict with the score and the times, and the closing line "N passed,
  // M failed".
  void summary(const report_header& header, const std::vector<case_report>& reports);

  // Whether everything written so far was written.
  bool good() const { return out_.good(); }

 private:
  void print(const case_report& r);
  std::ostream& out_;
  console_style style_;
  std::vector<case_report> done_;
  std::vector<bool> ended_;
  size_t next_ = 0, count_ = 0;
};

}  // namespace mxcalc_cases
