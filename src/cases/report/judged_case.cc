/*
 * Turns one run into a case's report, and cuts a report down to what a hidden case may show. The
 * verdict is settled first, because it decides which details are added.
 */
#include "cases/report/judged_case.h"

#include "cases/check/difference.h"
#include "cases/check/verdict.h"
#include "cases/text/escaping.h"

namespace mxcalc_cases {

case_report judged_case(const set_case& c, const run_outcome& run, const run_limits& limits,
                        const std::string& program, bool show_output) {
  case_report r;
  r.name = c.name;
  r.result = judge(run, c.expected, limits, program);
  r.seconds = run.seconds;
  r.cpu_seconds = run.report.cpu_seconds;
  r.peak_bytes = run.report.peak_bytes;
  r.breakage = c.breakage;
  r.variation = c.variation;
  if (r.result.passed()) return r;
  // For wrong error output the difference below already shows standard error, so the tail stays
  // empty.
  if (r.result.kind != verdict_kind::wrong_error_output) r.stderr_tail = text_tail(run.err, 5);
  bool err = r.result.kind == verdict_kind::wrong_error_output;
  if (r.result.kind == verdict_kind::wrong_output || err) {
    r.has_difference = true;
    r.difference = err ? excerpt_difference(c.expected.err, run.err)
                       : excerpt_difference(c.expected.out, run.out);
  }
  // Failures of other kinds, such as a crash, show standard output here.
  if (show_output) {
    r.whole_output = {err ? "standard error" : "standard output",
                      escaped(err ? c.expected.err : c.expected.out),
                      escaped(err ? run.err : run.out)};
  }
  return r;
}

case_report masked_case(const case_report& c) {
  // Starts empty and copies field by field, so a field added to case_report stays hidden until it
  // is copied here.
  case_report masked;
  masked.name = c.name;
  masked.result.kind = c.result.kind;
  masked.seconds = c.seconds;
  masked.cpu_seconds = c.cpu_seconds;
  masked.peak_bytes = c.peak_bytes;
  return masked;
}

}  // namespace mxcalc_cases
