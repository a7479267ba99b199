#include "cases/report/case_report.h"

#include <cstdio>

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

std::map<std::string, int> verdict_counts(const std::vector<case_report>& cases) {
  std::map<std::string, int> counts;
  for (const auto& c : cases) ++counts[c.result.name()];
  return counts;
}

int score_percent(const std::vector<case_report>& cases) {
  if (cases.empty()) return 0;
  auto passed = static_cast<long>(cases.size()) - failures(cases);
  return static_cast<int>(passed * 100 / static_cast<long>(cases.size()));
}

}  // namespace mxcalc_cases
