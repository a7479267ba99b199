// What a grade writes for the teacher from the gradebook: the gradebook as
// CSV for a spreadsheet, and the class's page.
#pragma once

#include <string>
#include <vector>

#include "cases/grade/gradebook.h"
#include "cases/set/groups.h"

namespace mxcalc_cases {

// student, score, maximum, each group's score, build result, passed,
// failed; a field a spreadsheet would take for a formula is quoted as text.
std::string gradebook_csv(const std::vector<graded_submission>& class_list,
                          const std::vector<case_group>& groups);

// One self-contained page (no script): the distribution of scores, each
// group's cases by the share of submissions failing them, the commonest
// failures, the build failures, and a link to every student's page
// (feedback/NAME/report.html).
std::string class_page(const std::string& set, const std::vector<graded_submission>& class_list,
                       const std::vector<case_group>& groups);

// A name as one part of a link's path: every byte but letters, digits and
// -._~ percent-encoded.
std::string link_part(const std::string& name);

}  // namespace mxcalc_cases
