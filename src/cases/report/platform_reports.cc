// The results files of the platforms teachers grade on, so that one
// submission's autograder can call check alone: Gradescope's results.json
// and GitHub Classroom's runner result.
#include <nlohmann/json.hpp>

#include "cases/report/reports.h"
#include "cases/report/scoring.h"

namespace mxcalc_cases {

namespace {

// The replace handler swaps bytes that are not UTF-8 for a substitute character; the default
// handler would throw.
std::string dumped(const nlohmann::json& json) {
  return json.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

// What a student reads of a case: a hidden group's verdict only.
std::string case_text(const case_report& c, bool hidden) {
  std::string text = c.result.name();
  // Stops at the verdict's name for a hidden case, before the message, standard error and the
  // command are added.
  if (hidden || c.result.passed()) return text;
  text += ": " + c.result.message;
  if (!c.stderr_tail.empty()) text += "\nstandard error, last lines:\n" + c.stderr_tail;
  if (!c.recheck.empty()) text += "\ncheck again: " + c.recheck;
  return text;
}

}  // namespace

std::string gradescope_report(const report_header& header, const std::vector<case_report>& cases) {
  // Worked out over all cases before the loop, since score_of_case needs the finished sheet for
  // each case.
  score_sheet sheet = score_cases(header.groups, cases, header.scoring);
  nlohmann::json report;
  report["score"] = sheet.score;
  report["execution_time"] = header.wall_seconds;
  // With 10 cases and 3 failures this reads "7 of 10 cases passed", followed by the subset if only
  // part of the set ran.
  report["output"] = std::to_string(cases.size() - static_cast<size_t>(failures(cases))) + " of " +
                     std::to_string(cases.size()) + " cases passed" +
                     (is_subset(header, cases) ? "; " + subset_line(header, cases) : "");
  report["tests"] = nlohmann::json::array();
  for (const auto& c : cases) {
    case_score s = score_of_case(sheet, header.groups, c, header.scoring);
    // Hidden cases are listed as visible too. What is held back is their text, through the flag
    // given to case_text.
    report["tests"].push_back({{"name", c.name},
                               {"score", s.score},
                               {"max_score", s.max},
                               {"status", c.result.passed() ? "passed" : "failed"},
                               {"output", case_text(c, s.hidden)},
                               {"visibility", "visible"}});
  }
  return dumped(report);
}

std::string classroom_report(const report_header& header, const std::vector<case_report>& cases) {
  score_sheet sheet = score_cases(header.groups, cases, header.scoring);
  nlohmann::json report;
  report["version"] = 1;
  // One failure is enough for "fail", whatever the score; an empty list gives "pass".
  report["status"] = failures(cases) == 0 ? "pass" : "fail";
  // Only the maximum stands at the top level here; the scores reached are in the tests.
  report["max_score"] = sheet.max;
  report["tests"] = nlohmann::json::array();
  for (const auto& c : cases) {
    case_score s = score_of_case(sheet, header.groups, c, header.scoring);
    report["tests"].push_back({{"name", c.name},
                               {"status", c.result.passed() ? "pass" : "fail"},
                               {"message", case_text(c, s.hidden)},
                               {"score", s.score}});
  }
  return dumped(report);
}

}  // namespace mxcalc_cases
