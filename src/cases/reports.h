// Reports of a check for autograders and CI: JSON, JUnit XML, TAP version 13.
#pragma once

#include <string>
#include <vector>

#include "cases/verdict.h"

namespace mxcalc_cases {

struct case_report {
  std::string name;
  verdict result;
  double seconds = 0;
};

std::string json_report(const std::string& set, const std::vector<case_report>& cases);
std::string junit_report(const std::string& set, const std::vector<case_report>& cases);
std::string tap_report(const std::vector<case_report>& cases);

}  // namespace mxcalc_cases
