// Reports of a check for autograders, CI and teachers: JSON, JUnit XML, TAP
// version 13, and one self-contained HTML page.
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

// Text for XML and HTML, attributes and content alike; bytes they cannot
// carry become '?'.
std::string markup_escaped(const std::string& text);

std::string json_report(const report_header& header, const std::vector<case_report>& cases);
std::string junit_report(const report_header& header, const std::vector<case_report>& cases);
std::string tap_report(const report_header& header, const std::vector<case_report>& cases);
std::string html_report(const report_header& header, const std::vector<case_report>& cases);

}  // namespace mxcalc_cases
