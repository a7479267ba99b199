/*
 * Turns the graded submissions into one CSV text: a header naming the groups, then a row for each
 * submission, in the order given. Free text passes through a quoting helper and scores through a
 * two-decimal formatter.
 */
#include <cstdio>

#include "cases/grade/class_outputs.h"

namespace mxcalc_cases {

namespace {

std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// RFC 4180 quoting; a leading = + - @ or tab would start a formula.
std::string field(const std::string& text) {
  bool formula = !text.empty() && std::string("=+-@\t\r").find(text[0]) != std::string::npos;
  bool quoted = formula || text.find_first_of(",\"\r\n") != std::string::npos;
  if (!quoted) return text;
  std::string out = "\"";
  // The apostrophe goes inside the quotes, so a name =A1 is written as "'=A1" and a spreadsheet
  // takes it as text.
  if (formula) out += '\'';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

std::string gradebook_csv(const std::vector<graded_submission>& class_list,
                          const std::vector<case_group>& groups) {
  std::string csv = "student,score,maximum";
  for (const auto& g : groups) csv += "," + field(g.name);
  csv += ",build,passed,failed\r\n";
  for (const auto& s : class_list) {
    csv += field(s.name) + "," + number(s.score) + "," + number(s.max_score);
    for (size_t i = 0; i < groups.size(); ++i) {
      // A group score that is missing is written as 0.00, so each row has as many cells as the
      // header.
      csv += "," + number(i < s.group_scores.size() ? s.group_scores[i] : 0);
    }
    csv += std::string(",") + build_result_name(s.build) + "," + std::to_string(s.passed) + "," +
           std::to_string(s.failed) + "\r\n";
  }
  return csv;
}

}  // namespace mxcalc_cases
