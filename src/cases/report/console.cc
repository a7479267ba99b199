/*
 * Prints results as cases finish, in the order of their indexes, and a summary at the end.
 * finished stores each report and releases the run of consecutive ones that are ready, while print
 * decides how much of each to show. On a terminal a progress line without a newline stays at the
 * bottom, so each later output first erases it. There is no locking here, so calls must come one
 * at a time.
 */
#include "cases/report/console.h"

#include "cases/set/case_lists.h"
#include "cases/text/escaping.h"
#include "cases/text/quantities.h"

#include <cstdio>
#include <string>

namespace mxcalc_cases {

namespace {

// The format must take exactly one double; this overload lets each place choose its decimals.
std::string seconds_text(double s, const char* format) {
  char text[40];
  std::snprintf(text, sizeof text, format, s);
  return text;
}

}  // namespace

// Both vectors get their full size now, since finished writes to them by index: each index must be
// below total.
console::console(std::ostream& out, console_style style, size_t total)
    : out_(out), style_(style), done_(total), ended_(total, false) {}

// Call it once per index, as each call raises the progress count. If case 2 ends first it is held;
// case 0 then prints at once, and case 1 prints itself and the waiting 2.
void console::finished(size_t index, const case_report& report) {
  done_[index] = report;
  ended_[index] = true;
  ++count_;
  // Returns to the start of the line and clears it, so that results do not land behind the old
  // progress text.
  if (style_.terminal) out_ << "\r\033[K";
  while (next_ < done_.size() && ended_[next_]) print(done_[next_++]);
  if (style_.terminal) {
    out_ << "[" << count_ << "/" << done_.size() << "] " << terminal_safe(report.name)
         << std::flush;
  }
}

void console::print(const case_report& r) {
  bool passed = r.result.passed();
  // A failure is shown in every style. On a terminal the progress line already stands for passed
  // cases, so they need verbose, and quiet hides them even then.
  if (passed && (style_.quiet || (style_.terminal && !style_.verbose))) return;
  const char* on = style_.color ? (passed ? "\033[32m" : "\033[31m") : "";
  const char* off = style_.color ? "\033[0m" : "";
  out_ << terminal_safe(r.name) << " " << on << r.result.name() << off;
  if (!passed) out_ << ": " << terminal_safe(r.result.message);
  if (style_.verbose) {
    out_ << " (CPU " << seconds_text(r.cpu_seconds, "%.2f") << " s, " << megabytes(r.peak_bytes)
         << ")";
  }
  out_ << "\n";
  // What follows helps to explain and repeat a failure.
  if (passed) return;
  if (!r.breakage.empty()) out_ << "    broken on purpose: " << terminal_safe(r.breakage) << "\n";
  if (!r.variation.empty()) out_ << "    varied on purpose: " << terminal_safe(r.variation) << "\n";
  if (!r.stderr_tail.empty()) {
    out_ << "    standard error, last lines:\n";
    size_t at = 0;
    while (at < r.stderr_tail.size()) {
      size_t end = r.stderr_tail.find('\n', at);
      out_ << "    | " << terminal_safe(r.stderr_tail.substr(at, end - at)) << "\n";
      at = end + 1;
    }
  }
  if (!r.whole_output.stream.empty()) {
    out_ << "    expected " << r.whole_output.stream << ":\n"
         << indented_lines(r.whole_output.expected, "    | ") << "    got:\n"
         << indented_lines(r.whole_output.got, "    | ");
  }
  out_ << "    check again: " << terminal_safe(r.recheck) << "\n";
  out_ << "    run by hand: " << terminal_safe(r.reproduce) << "\n";
}

// Works from the reports it is given, not from those stored by finished, and does not print any
// that are still held back.
void console::summary(const report_header& header, const std::vector<case_report>& reports) {
  if (style_.terminal) out_ << "\r\033[K";
  int failed = 0;
  double cpu = 0;
  std::vector<std::string> names;
  std::string counts;
  for (const auto& r : reports) {
    cpu += r.cpu_seconds;
    // The CPU time is added before this line, so the total includes passed cases too.
    if (r.result.passed()) continue;
    ++failed;
    names.push_back(r.name);
  }
  for (const auto& [name, count] : verdict_counts(reports)) {
    // Passed cases have their own figure in the summary, so the bracketed list holds the kinds of
    // failure only.
    if (name == "passed") continue;
    counts += (counts.empty() ? "" : ", ") + std::to_string(count) + " " + name;
  }
  size_t passed = reports.size() - static_cast<size_t>(failed);
  if (std::string subset = subset_line(header, reports); !subset.empty()) {
    out_ << terminal_safe(subset) << "\n";
  }
  // The failed names become a --cases argument that can be used to run just those again.
  if (failed > 0) out_ << "failed: --cases " << case_list(names) << "\n";
  out_ << "summary: " << passed << " passed, " << failed << " failed"
       << (counts.empty() ? "" : " (" + counts + ")") << ", score " << score_percent(reports)
       << " %, CPU " << seconds_text(cpu, "%.2f") << " s, wall "
       << seconds_text(header.wall_seconds, "%.1f") << " s"
       << (header.isolation == "none" ? ", outside the sandbox" : "")
       << (header.limits == "per process" ? ", limits per process" : "") << "\n";
  // Repeats the two figures alone on a last line of fixed form, whatever the style, and flushes
  // it.
  out_ << passed << " passed, " << failed << " failed\n" << std::flush;
}

}  // namespace mxcalc_cases
