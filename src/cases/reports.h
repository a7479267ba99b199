// Reports of a check for autograders and CI: JSON, JUnit XML, TAP version 13.
#pragma once

#include <string>
#include <vector>

#include "cases/verdict.h"

namespace mxcalc_cases {

struct case_report {
  std::string name;
  verdict result;
  double seconds = 0;      // wall-clock
  double cpu_seconds = 0;  // of the run's whole process tree
  long long peak_bytes = 0;
};

// What the whole check was.
struct report_header {
  std::string set;
  std::string isolation;  // "sandbox" or "none"
  std::string note;       // why not the sandbox, or empty
  int parallel = 1;
};

std::string json_report(const report_header& header, const std::vector<case_report>& cases);
std::string junit_report(const report_header& header, const std::vector<case_report>& cases);
std::string tap_report(const report_header& header, const std::vector<case_report>& cases);

}  // namespace mxcalc_cases
