/*
 * Turns verdicts into a sheet of group totals, then reads a single case's part back from that
 * sheet. Both steps find a case's group by its position in the list, so score_of_case needs the
 * same groups and scoring rule that score_cases was given.
 */
#include "cases/report/scoring.h"

#include "cases/set/case_lists.h"

namespace mxcalc_cases {

namespace {

// The result refers to groups or to *whole, so both must outlive its use.
const std::vector<case_group>& or_one_group(const std::vector<case_group>& groups,
                                            std::vector<case_group>* whole) {
  if (!groups.empty()) return groups;
  *whole = {{"all", 100, "0-9999999", false}};
  return *whole;
}

// The first group that lists the case wins, so overlapping groups never count it twice; -1 when
// none does.
int group_of(const std::vector<case_group>& groups, const case_report& c) {
  for (size_t g = 0; g < groups.size(); ++g) {
    if (case_listed(groups[g].cases, case_number(c.name))) return static_cast<int>(g);
  }
  return -1;
}

}  // namespace

score_sheet score_cases(const std::vector<case_group>& groups,
                        const std::vector<case_report>& cases, group_scoring how) {
  std::vector<case_group> whole;
  const std::vector<case_group>& all = or_one_group(groups, &whole);
  score_sheet sheet;
  for (const auto& g : all) sheet.groups.push_back({g.name, g.weight, 0, 0, 0, g.hidden});
  for (const auto& c : cases) {
    int g = group_of(all, c);
    if (g < 0) continue;
    ++sheet.groups[static_cast<size_t>(g)].cases;
    sheet.groups[static_cast<size_t>(g)].passed += c.result.passed() ? 1 : 0;
  }
  for (auto& g : sheet.groups) {
    // Without reported cases a group scores 0, which also avoids dividing by zero, but its weight
    // still raises the maximum.
    if (g.cases > 0) {
      // With weight 70 and 3 of 4 passed, share gives 52.5 and all gives 0.
      g.score = how == group_scoring::all ? (g.passed == g.cases ? g.weight : 0)
                                          : g.weight * g.passed / g.cases;
    }
    sheet.score += g.score;
    sheet.max += g.weight;
  }
  return sheet;
}

case_score score_of_case(const score_sheet& sheet, const std::vector<case_group>& groups,
                         const case_report& c, group_scoring how) {
  std::vector<case_group> whole;
  int g = group_of(or_one_group(groups, &whole), c);
  if (g < 0) return {};
  const group_score& group = sheet.groups[static_cast<size_t>(g)];
  case_score s;
  s.hidden = group.hidden;
  s.max = group.cases > 0 ? group.weight / group.cases : 0;
  // Under all, one failure in the group takes the points from its passed cases too.
  bool counts = how == group_scoring::share || group.passed == group.cases;
  s.score = c.result.passed() && counts ? s.max : 0;
  return s;
}

}  // namespace mxcalc_cases
