// The commands of mxcalc-cases. Each returns the exit status: 0 on success,
// 1 when a check found failures, 2 on a usage or setup error (reported once,
// before any case runs).
#pragma once

#include <string>
#include <vector>

#include "cases/box/run_setup.h"

namespace mxcalc_cases {

using args = std::vector<std::string>;

int make_command(const args& a);
int answer_command(const args& a);
int show_command(const args& a);
int check_command(const args& a);
int shrink_command(const args& a);
int grade_command(const args& a);  // where built with SQLite
int audit_command(const args& a);

// Each command's usage, which COMMAND -h prints.
extern const char* const make_usage;
extern const char* const answer_usage;
extern const char* const show_usage;
extern const char* const check_usage;
extern const char* const shrink_usage;
extern const char* const grade_usage;
extern const char* const audit_usage;

// "mxcalc-cases: " and the text, on standard error; returns 2. Only the
// commands print: what lies below them returns its error as text.
int setup_error(const std::string& text);

// The lines a command says before its runs: why they are not in the
// sandbox, and why the limits are per process (each unless turned off).
void say_run_notes(const run_options& o, const run_setup& setup);

// Flushes standard output: 0, or 128 + SIGPIPE where it was lost (closed,
// full), the one status every command gives for that.
int finish_output();

// Whole numbers and decimal seconds from the command line.
bool parse_count(const std::string& text, long min, long max, long* value);
bool parse_seconds(const std::string& text, double* value);

}  // namespace mxcalc_cases
