// A JSON report of an earlier check, read back: for a check that runs its
// failed cases again (--failed-from) and writes the whole set's result.
#pragma once

#include <string>
#include <vector>

#include "cases/report/case_report.h"

namespace mxcalc_cases {

struct earlier_report {
  std::string set_fingerprint;  // empty in a report that has none
  std::vector<case_report> cases;
  std::vector<std::string> failed() const;
};

// False, with why (": " and the reason, or empty), for text that is no such
// report: not JSON, no list of cases, or a case without a name and a known
// verdict.
bool read_earlier_report(const std::string& text, earlier_report* report, std::string* why);

}  // namespace mxcalc_cases
