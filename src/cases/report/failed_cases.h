// The cases a JSON report of a check names as not passed, for a check that
// runs them again (--failed-from).
#pragma once

#include <set>
#include <string>

namespace mxcalc_cases {

// False, with why (": " and the reason, or empty), for text that is no such
// report: not JSON, no list of cases, or a case without a name and a known
// verdict.
bool failed_cases_of(const std::string& report, std::set<std::string>* names, std::string* why);

}  // namespace mxcalc_cases
