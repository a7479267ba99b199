// Lists of case numbers as --cases and a set's groups write them: numbers
// and ranges, "3,7-9".
#pragma once

#include <set>
#include <string>
#include <vector>

namespace mxcalc_cases {

// Whether the list can be read: items N or N-M (N <= M), comma-separated.
bool valid_case_list(const std::string& list);

// Whether case number n is in the list; false for a list that cannot be read.
bool case_listed(const std::string& list, long n);

// The first number of the list that held lacks, or -1 where it holds all.
long unheld_case(const std::string& list, const std::set<long>& held);

// Case names ("002", "004") as a list: "2,4", with runs of three or more as
// ranges ("7-9").
std::string case_list(const std::vector<std::string>& names);

// A case's number from its name ("007": 7).
long case_number(const std::string& name);

}  // namespace mxcalc_cases
