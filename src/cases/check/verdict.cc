/*
 * Turns the outcome of a run into one verdict by testing the possible causes in a fixed order and
 * returning at the first that holds. Limits that count whatever the output was are tested before
 * the comparison with the reference; weaker signs of memory trouble are looked at only once that
 * comparison has failed. What is left is told apart by signal, status and the two outputs, in that
 * order. One table gives the kinds their names and reads them back.
 */
#include "cases/check/verdict.h"
#include "cases/check/difference.h"
#include "cases/text/quantities.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace mxcalc_cases {

namespace {

// Both directions search this table, so a kind needs a row here to have a name and to be parsed.
constexpr struct {
  verdict_kind kind;
  const char* name;
} kind_names[] = {
    {verdict_kind::passed, "passed"},
    {verdict_kind::not_run, "not-run"},
    {verdict_kind::cannot_run, "cannot-run"},
    {verdict_kind::output_limit, "output-limit"},
    {verdict_kind::memory_limit, "memory-limit"},
    {verdict_kind::timed_out, "timed-out"},
    {verdict_kind::crashed, "crashed"},
    {verdict_kind::wrong_status, "wrong-status"},
    {verdict_kind::wrong_output, "wrong-output"},
    {verdict_kind::wrong_error_output, "wrong-error-output"},
    {verdict_kind::flaky, "flaky"},
};

}  // namespace

const char* kind_name(verdict_kind kind) {
  for (const auto& k : kind_names) {
    if (k.kind == kind) return k.name;
  }
  return "?";
}

// On an unknown name *kind is left as it was.
bool parse_kind(std::string_view name, verdict_kind* kind) {
  for (const auto& k : kind_names) {
    if (name == k.name) {
      *kind = k.kind;
      return true;
    }
  }
  return false;
}

namespace {

std::string number(double v, const char* format) {
  char text[40];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// Any end but a signal is worded as an exit status, so this is for runs whose other ends have been
// dealt with.
std::string how_it_ended(const init_report& r) {
  if (r.how == init_report::end::signaled) return "killed by " + signal_name(r.value);
  return "exit status " + std::to_string(r.value);
}

// "peak 250.3 MB of the 256 MB limit".
std::string peak_of_limit(long long peak, const run_limits& limits) {
  return "peak " + megabytes(peak) + " of the " + std::to_string(limits.memory_mb) + " MB limit";
}

std::optional<verdict> limit_verdict(const run_outcome& run, const run_limits& limits) {
  const init_report& r = run.report;
  // SIGXFSZ is what the kernel sends a process that writes past its file size limit, so it counts
  // like output_over.
  if (run.output_over || (r.how == init_report::end::signaled && r.value == SIGXFSZ)) {
    return verdict{verdict_kind::output_limit, "wrote more than the output limit of " +
                                                   std::to_string(limits.output_bytes) + " bytes"};
  }
  // A run whose memory the kernel had to end a process for broke the limit,
  // however the rest of it ended, in time or not.
  if (r.how == init_report::end::memory_limit) {
    return verdict{verdict_kind::memory_limit,
                   peak_of_limit(r.peak_bytes, limits) + ", its processes' memory summed"};
  }
  // With memory_mb at 0 there is no limit to have broken, so a kernel kill is not put down to one.
  if (run.oom_kills > 0 && limits.memory_mb > 0) {
    return verdict{verdict_kind::memory_limit,
                   peak_of_limit(r.peak_bytes, limits) + ", killed by the kernel at the limit"};
  }
  // CPU time counts even when the program ended by itself: 2.5 s under a 2 s limit is timed-out,
  // the right answer or not.
  bool cpu = r.how == init_report::end::cpu_limit || r.cpu_seconds >= limits.cpu_seconds ||
             (r.how == init_report::end::signaled && r.value == SIGXCPU);
  if (cpu) {
    // A run ended by SIGXCPU can report less than the limit; the larger of the two keeps the
    // message from saying that 1.99 s reached 2 s.
    return verdict{verdict_kind::timed_out,
                   "CPU time " + number(std::max(r.cpu_seconds, limits.cpu_seconds), "%.2f") +
                       " s reached the " + number(limits.cpu_seconds, "%g") + " s limit"};
  }
  // Tested after CPU time, so a run that used up both is reported for its CPU time.
  if (r.how == init_report::end::wall_limit) {
    verdict v{verdict_kind::timed_out, "wall time " + number(r.wall_seconds, "%.1f") +
                                           " s reached the " + number(limits.wall(), "%g") +
                                           " s limit (CPU " + number(r.cpu_seconds, "%.2f") +
                                           " s): the machine may be busy, try a lower -j"};
    v.wall_time = true;
    return v;
  }
  return std::nullopt;
}

// A failed run's memory verdict: where the kernel killed a process or
// refused memory at the cgroup's limit, or, with per-process limits only,
// where the peak came near the limit.
std::optional<verdict> memory_verdict(const run_outcome& run, const run_limits& limits,
                                      bool failed_status) {
  const init_report& r = run.report;
  // Megabytes to bytes, widened before the shift: 256 becomes 268435456.
  long long limit = static_cast<long long>(limits.memory_mb) << 20;
  if (limit <= 0) return std::nullopt;
  std::string peak = peak_of_limit(r.peak_bytes, limits);
  // Hits at the limit alone prove nothing, as the kernel may have reclaimed memory and gone on;
  // they count only with a signal or a wrong status.
  if (run.limit_hits > 0 && failed_status) {
    return verdict{verdict_kind::memory_limit,
                   peak + ", allocation refused (" + how_it_ended(r) + ")"};
  }
  // Without a cgroup nothing tells of refused memory, so a peak of three quarters of the limit is
  // taken as the sign: 192 MB of 256 MB. A right status with wrong output is judged so too.
  if (run.limits == cgroup_version::none && r.peak_bytes >= limit / 4 * 3) {
    return verdict{verdict_kind::memory_limit, peak + " (" + how_it_ended(r) + ")"};
  }
  return std::nullopt;
}

}  // namespace

verdict judge(const run_outcome& run, const reference& expected, const run_limits& limits,
              const std::string& program) {
  // An init the kernel killed at the memory limit reports nothing.
  if (!run.started && run.oom_kills == 0) return {verdict_kind::not_run, run.failure};
  const init_report& r = run.report;
  if (!run.started) {
    // Only a run with a kernel kill gets here. If no limit explains it, as with memory_mb at 0, it
    // stays not-run with the box's own reason.
    auto v = limit_verdict(run, limits);
    return v ? *v : verdict{verdict_kind::not_run, run.failure};
  }
  // For this end and the next, value holds an errno, not a status.
  if (r.how == init_report::end::confine_failed) {
    return {verdict_kind::not_run, std::string("the run could not be confined: ") +
                                       step_name(r.step) + ": " + std::strerror(r.value)};
  }
  if (r.how == init_report::end::exec_failed) {
    return {verdict_kind::cannot_run, "cannot run " + program + ": " + std::strerror(r.value)};
  }
  // Comes before the comparison, so matching output does not save a run that broke a limit.
  if (auto v = limit_verdict(run, limits)) return *v;
  // A signal maps to 128 plus its number, as in shells: 11 gives 139. The tests below still look
  // at how, so a run killed by signal 11 does not pass for one that exits with 139.
  int status = r.how == init_report::end::exited ? r.value : 128 + r.value;
  if (r.how == init_report::end::exited && status == expected.status && run.out == expected.out &&
      run.err == expected.err) {
    return {verdict_kind::passed, ""};
  }
  bool failed_status = r.how == init_report::end::signaled || status != expected.status;
  if (auto v = memory_verdict(run, limits, failed_status)) return *v;
  if (r.how == init_report::end::signaled) {
    verdict v{verdict_kind::crashed, "killed by " + signal_name(r.value)};
    v.value = r.value;
    return v;
  }
  if (status != expected.status) {
    verdict v{verdict_kind::wrong_status, "exit status " + std::to_string(status) + ", expected " +
                                              std::to_string(expected.status)};
    v.value = status;
    v.expected = expected.status;
    return v;
  }
  // The status is right from here on, so one of the two outputs differs; standard output is named
  // first if both do.
  if (run.out != expected.out) {
    return {verdict_kind::wrong_output,
            "standard output: " + describe_difference(expected.out, run.out)};
  }
  return {verdict_kind::wrong_error_output,
          "standard error: " + describe_difference(expected.err, run.err)};
}

}  // namespace mxcalc_cases
