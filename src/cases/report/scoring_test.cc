// Scores from verdicts: a group's share of its weight, or all or nothing;
// without groups, the cases' share of 100; each case's part of it.
#include "cases/report/scoring.h"

#include <gtest/gtest.h>

using namespace mxcalc_cases;

namespace {

std::vector<case_report> cases_passing(const std::vector<bool>& passed) {
  std::vector<case_report> cases(passed.size());
  for (size_t i = 0; i < passed.size(); ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "%03zu", i + 1);
    cases[i].name = name;
    if (!passed[i]) cases[i].result = {verdict_kind::wrong_output, "row 1"};
  }
  return cases;
}

TEST(Scoring, GroupsShareOrAllOrNothing) {
  std::vector<case_group> groups{{"valid", 70, "1-4", false}, {"invalid", 30, "5-6", true}};
  std::vector<case_report> cases = cases_passing({true, true, true, false, true, true});
  struct {
    std::vector<case_group> groups;
    group_scoring how;
    double score, max;
  } rows[] = {
      {groups, group_scoring::share, 70 * 3 / 4.0 + 30, 100},
      {groups, group_scoring::all, 30, 100},
      {{}, group_scoring::share, 100 * 5 / 6.0, 100},
  };
  for (const auto& r : rows) {
    score_sheet sheet = score_cases(r.groups, cases, r.how);
    EXPECT_DOUBLE_EQ(sheet.score, r.score);
    EXPECT_DOUBLE_EQ(sheet.max, r.max);
    // The cases' parts add up to the score and the maximum.
    double parts = 0, max = 0;
    for (const auto& c : cases) {
      case_score s = score_of_case(sheet, r.groups, c, r.how);
      parts += s.score;
      max += s.max;
      EXPECT_EQ(s.hidden, !r.groups.empty() && c.name >= "005");
    }
    EXPECT_DOUBLE_EQ(parts, r.score);
    EXPECT_DOUBLE_EQ(max, r.max);
  }
}

}  // namespace
