// Reports of a check for autograders, CI and teachers: JSON, JUnit XML, TAP
// version 13, and one self-contained HTML page; one file each.
#pragma once

#include <string>
#include <vector>

#include "cases/report/case_report.h"

namespace mxcalc_cases {

enum class report_format { json, junit, tap, html, gradescope, classroom };

// The format's name on the command line ("junit"), and back.
bool parse_report_format(const std::string& name, report_format* format);

// The report in its format.
std::string report_text(report_format format, const report_header& header,
                        const std::vector<case_report>& cases);

std::string json_report(const report_header& header, const std::vector<case_report>& cases);
std::string junit_report(const report_header& header, const std::vector<case_report>& cases);
std::string tap_report(const report_header& header, const std::vector<case_report>& cases);
std::string html_report(const report_header& header, const std::vector<case_report>& cases);
// Gradescope's results.json, and GitHub Classroom's runner result.
std::string gradescope_report(const report_header& header, const std::vector<case_report>& cases);
std::string classroom_report(const report_header& header, const std::vector<case_report>& cases);

}  // namespace mxcalc_cases
