// Reports of a check for autograders, CI and teachers: JSON, JUnit XML, TAP
// version 13, and one self-contained HTML page; one file each.
#pragma once

#include <string>
#include <vector>

#include "cases/report/case_report.h"

namespace mxcalc_cases {

std::string json_report(const report_header& header, const std::vector<case_report>& cases);
std::string junit_report(const report_header& header, const std::vector<case_report>& cases);
std::string tap_report(const report_header& header, const std::vector<case_report>& cases);
std::string html_report(const report_header& header, const std::vector<case_report>& cases);

}  // namespace mxcalc_cases
