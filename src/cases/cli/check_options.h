// The options of check, read from the command line.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "cases/box/run_options.h"
#include "cases/cli/commands.h"
#include "cases/report/reports.h"
#include "cases/set/case_lists.h"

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
  group_scoring scoring = group_scoring::share;
  std::string cases;        // "3,7-9", or empty for all
  std::string failed_from;  // a JSON report whose failed cases to run, or empty
  std::string dir;
};

// Reads the options; returns 0, or 2 after the error.
int parse_check(const args& a, check_options* o);

// The run option at a[*at], check's and shrink's alike: false for another
// argument; else true with *at on its value, and *error set for a bad one.
bool take_run_option(const args& a, size_t* at, run_options* o, std::string* error);

}  // namespace mxcalc_cases
