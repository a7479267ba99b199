// The options of check, read from the command line.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "cases/box/run_options.h"
#include "cases/cli/commands.h"
#include "cases/report/reports.h"

namespace mxcalc_cases {

struct report_request {
  report_format format = report_format::json;
  std::string path;  // "-": standard output
};

enum class color_choice { automatic, always, never };

// The run options (box/run_options.h) and what only a check has.
struct check_options : run_options {
  int parallel = 0;  // 0: the processors this process may run on
  std::vector<report_request> reports;
  bool quiet = false, verbose = false;
  color_choice color = color_choice::automatic;
  long max_failures = 0;     // stop after this many; 0: never
  int repeat = 1;            // runs of each case; a verdict that differs is flaky
  bool show_output = false;  // a failure's whole expected and got output
  std::string cases;         // "3,7-9", or empty for all
  std::string failed_from;   // a JSON report whose failed cases to run, or empty
  std::string dir;
};

extern const char* const check_usage;

// Reads the options; returns 0, or 2 after the error.
int parse_check(const args& a, check_options* o);

// The run option at a[*at], check's and shrink's alike: false for another
// argument; else true with *at on its value, and *error set for a bad one.
bool take_run_option(const args& a, size_t* at, run_options* o, std::string* error);

// Whether case number n is in a list such as "3,7-9"; false for a list that
// cannot be read (see valid_case_list).
bool case_listed(const std::string& list, long n);
bool valid_case_list(const std::string& list);

// The first number of the list that held lacks, or -1 where it holds all.
long unheld_case(const std::string& list, const std::set<long>& held);

}  // namespace mxcalc_cases
