// What a check reports of each case and of the whole, for every format.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cases/check/difference.h"
#include "cases/check/verdict.h"
#include "cases/set/groups.h"

namespace mxcalc_cases {

struct case_report {
  std::string name;
  verdict result;
  double seconds = 0;      // wall-clock
  double cpu_seconds = 0;  // of the run's whole process tree
  long long peak_bytes = 0;
  std::string breakage;         // the kind of a case broken on purpose, or empty
  std::string variation;        // the kind of a case varied on purpose, or empty
  std::string stderr_tail;      // a failure's last lines of standard error, escaped
  std::string recheck;          // the check of this case alone, limits and comparison included
  std::string reproduce;        // a shell line that runs the case by hand
  bool has_difference = false;  // a wrong output: where it differs
  difference_excerpt difference;
  struct whole_output {
    std::string stream;         // "standard output" or "standard error"; empty: not kept
    std::string expected, got;  // escaped, each whole (check --show-output)
  } whole_output;
};

// What the whole check was.
struct report_header {
  std::string set;
  std::string set_fingerprint;         // of the set's case files (case_files.h)
  int cases_in_set = 0;                // the cases run are those reported
  std::string subset;                  // how they were chosen ("--cases 1-3"), or empty: all
  std::string program;                 // the checked command line, as a shell reads it
  std::string started;                 // local date and time, "2027-01-02 10:04:59"
  std::string time_limit;              // "10 s CPU, 30 s wall"
  std::string memory_limit;            // "1024 MB", or "none"
  std::string isolation;               // "sandbox" or "none"
  std::string note;                    // why not the sandbox, or empty
  std::string limits = "per process";  // "cgroup v2", "cgroup v1" or "per process"
  std::string limits_note;             // per process: why, or empty
  int parallel = 1;
  double wall_seconds = 0;         // of the whole check
  std::vector<case_group> groups;  // the set's; none: every case weighs the same
  group_scoring scoring = group_scoring::share;
};

// Counts of the verdicts, and the score: the passed share in whole percent,
// rounded down.
std::map<std::string, int> verdict_counts(const std::vector<case_report>& cases);
int score_percent(const std::vector<case_report>& cases);

// Whether the cases run are fewer than the set's.
inline bool is_subset(const report_header& header, const std::vector<case_report>& cases) {
  return static_cast<int>(cases.size()) < header.cases_in_set;
}

// "subset: 2 of 30 cases (--cases 1-2); the score is of these", or empty
// where every case ran.
std::string subset_line(const report_header& header, const std::vector<case_report>& cases);

// The cases that did not pass, and the wall-clock time of all runs.
int failures(const std::vector<case_report>& cases);
double total_seconds(const std::vector<case_report>& cases);

// Seconds with three decimals, as the reports write them.
std::string seconds_text(double s);

}  // namespace mxcalc_cases
