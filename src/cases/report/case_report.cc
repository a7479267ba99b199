/*
 * Computes the figures that the report formats share and passes a finished check to the writer of
 * the format asked for. The counts, the score and the total time are worked out afresh from the
 * list of cases on each call, so nothing is cached that could go stale. The functions keep no
 * state and can be called in any order.
 */
#include "cases/report/case_report.h"

#include "cases/report/reports.h"

#include <cstdio>
#include <cstdlib>

namespace mxcalc_cases {

int failures(const std::vector<case_report>& cases) {
  int n = 0;
  for (const auto& c : cases) n += !c.result.passed();
  return n;
}

double total_seconds(const std::vector<case_report>& cases) {
  double total = 0;
  for (const auto& c : cases) total += c.seconds;
  return total;
}

std::string seconds_text(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", s);
  return text;
}

// Holds only verdicts that occurred, "passed" among them, sorted by name because the map is
// ordered.
std::map<std::string, int> verdict_counts(const std::vector<case_report>& cases) {
  std::map<std::string, int> counts;
  for (const auto& c : cases) ++counts[c.result.name()];
  return counts;
}

int score_percent(const std::vector<case_report>& cases) {
  // No cases score 0, which also avoids a division by zero below.
  if (cases.empty()) return 0;
  auto passed = static_cast<long>(cases.size()) - failures(cases);
  // Integer division rounds down: 2 of 3 passed gives 200 / 3 = 66, and 199 of 200 gives 99, so
  // 100 means that every case passed.
  return static_cast<int>(passed * 100 / static_cast<long>(cases.size()));
}

// The match is exact and case-sensitive, and *format stays untouched when it fails.
bool parse_report_format(const std::string& name, report_format* format) {
  static const std::pair<const char*, report_format> names[] = {
      {"json", report_format::json},
      {"junit", report_format::junit},
      {"tap", report_format::tap},
      {"html", report_format::html},
      {"gradescope", report_format::gradescope},
      {"classroom", report_format::classroom}};
  for (const auto& [text, value] : names) {
    if (name == text) {
      *format = value;
      return true;
    }
  }
  return false;
}

std::string report_text(report_format format, const report_header& header,
                        const std::vector<case_report>& cases) {
  switch (format) {
    case report_format::json:
      return json_report(header, cases);
    case report_format::junit:
      return junit_report(header, cases);
    case report_format::html:
      return html_report(header, cases);
    case report_format::gradescope:
      return gradescope_report(header, cases);
    case report_format::classroom:
      return classroom_report(header, cases);
    // Leaves the switch for the return after it, so that every path returns a report.
    case report_format::tap:
      break;
  }
  return tap_report(header, cases);
}

std::string subset_line(const report_header& header, const std::vector<case_report>& cases) {
  if (!is_subset(header, cases)) return "";
  return "subset: " + std::to_string(cases.size()) + " of " + std::to_string(header.cases_in_set) +
         " cases" + (header.subset.empty() ? "" : " (" + header.subset + ")") +
         "; the score is of these";
}

}  // namespace mxcalc_cases
