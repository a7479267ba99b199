// A case's report from its run: the verdict, and what a student needs next
// (standard error's last lines, where outputs differ, the whole outputs if
// asked for). The lines that run it again are the caller's.
#pragma once

#include <string>

#include "cases/box/run_limits.h"
#include "cases/box/run_outcome.h"
#include "cases/report/case_report.h"
#include "cases/set/set_cases.h"

namespace mxcalc_cases {

// program is the name the messages give the program ("./solver").
case_report judged_case(const set_case& c, const run_outcome& run, const run_limits& limits,
                        const std::string& program, bool show_output);

// What a hidden group's case shows: its verdict only, no input, expected,
// got or standard error.
case_report masked_case(const case_report& c);

}  // namespace mxcalc_cases
