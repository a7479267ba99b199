// A submission's score from its cases' verdicts and the set's groups: each
// group its weight times the share of its cases passed, or with
// group_scoring::all its weight only when every one passed. Without groups
// the cases are one group of weight 100.
#pragma once

#include <string>
#include <vector>

#include "cases/report/case_report.h"
#include "cases/set/groups.h"

namespace mxcalc_cases {

struct group_score {
  std::string name;
  double weight = 0, score = 0;
  int passed = 0, cases = 0;  // of the cases reported
  bool hidden = false;
};

struct score_sheet {
  std::vector<group_score> groups;
  double score = 0, max = 0;
};

score_sheet score_cases(const std::vector<case_group>& groups,
                        const std::vector<case_report>& cases, group_scoring how);

// What case c scores and can score (its group's weight shared by its
// cases), and whether its group is hidden.
struct case_score {
  double score = 0, max = 0;
  bool hidden = false;
};
case_score score_of_case(const score_sheet& sheet, const std::vector<case_group>& groups,
                         const case_report& c, group_scoring how);

}  // namespace mxcalc_cases
