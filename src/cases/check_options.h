// The options of check, read from the command line.
#pragma once

#include <string>
#include <vector>

#include "cases/commands.h"
#include "cases/run_limits.h"

namespace mxcalc_cases {

struct report_request {
  std::string kind, path;  // kind: json, junit, tap or html
};

enum class isolation_mode { automatic, on, off };

struct check_options {
  std::string command = "check";  // for messages
  int parallel = 0;               // 0: the processors this process may run on
  run_limits limits;
  long output_mb = 0;  // 0: from the set
  isolation_mode isolation = isolation_mode::automatic;
  std::string cgroup;               // --cgroup: "" (auto), "off", or a cgroup v2 folder
  std::vector<std::string> allow;   // folders the box shows besides the program's
  std::vector<std::string> hidden;  // files it never shows (besides the set's folder)
  std::string init;                 // the runs' init; empty: the one installed with this program
  std::vector<report_request> reports;
  bool quiet = false, verbose = false;
  std::string color = "auto";
  std::string cases;        // "3,7-9", or empty for all
  std::string failed_from;  // a JSON report whose failed cases to run, or empty
  std::string dir;
  std::vector<std::string> program;
};

extern const char* const check_usage;

// Reads the options; returns 0, or 2 after the error.
int parse_check(const args& a, check_options* o);

// Whether case number n is in a list such as "3,7-9"; false for a list that
// cannot be read (see valid_case_list).
bool case_listed(const std::string& list, long n);
bool valid_case_list(const std::string& list);

}  // namespace mxcalc_cases
