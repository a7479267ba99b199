// What a check reports of each case and of the whole, for every format.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cases/check/difference.h"
#include "cases/check/verdict.h"

namespace mxcalc_cases {

struct case_report {
  std::string name;
  verdict result;
  double seconds = 0;      // wall-clock
  double cpu_seconds = 0;  // of the run's whole process tree
  long long peak_bytes = 0;
  std::string breakage;         // the kind of a case broken on purpose, or empty
  std::string stderr_tail;      // a failure's last lines of standard error, escaped
  std::string reproduce;        // a shell line that runs the case by hand
  bool has_difference = false;  // a wrong output: where it differs
  difference_excerpt difference;
};

// What the whole check was.
struct report_header {
  std::string set;
  std::string isolation;               // "sandbox" or "none"
  std::string note;                    // why not the sandbox, or empty
  std::string limits = "per process";  // "cgroup v2", "cgroup v1" or "per process"
  std::string limits_note;             // per process: why, or empty
  int parallel = 1;
  double wall_seconds = 0;  // of the whole check
};

// Counts of the verdicts, and the score: the passed share in whole percent,
// rounded down.
std::map<std::string, int> verdict_counts(const std::vector<case_report>& cases);
int score_percent(const std::vector<case_report>& cases);

// The cases that did not pass, and the wall-clock time of all runs.
int failures(const std::vector<case_report>& cases);
double total_seconds(const std::vector<case_report>& cases);

// Seconds with three decimals, as the reports write them.
std::string seconds_text(double s);

}  // namespace mxcalc_cases
