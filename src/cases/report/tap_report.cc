#include <nlohmann/json.hpp>

#include "cases/report/reports.h"
#include "cases/text/escaping.h"

namespace mxcalc_cases {

namespace {

// A text as a JSON string, which YAML reads too: control characters are
// escaped, and a byte that is not UTF-8 is replaced rather than thrown over.
std::string json_string(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string description_safe(const std::string& text) {
  std::string out;
  for (char c : terminal_safe(text)) {
    if (c == '#') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string tap_report(const report_header& header, const std::vector<case_report>& cases) {
  std::string tap = "TAP version 13\n1.." + std::to_string(cases.size()) + "\n";
  if (std::string subset = subset_line(header, cases); !subset.empty()) {
    tap += "# " + terminal_safe(subset) + "\n";
  }
  tap += "# isolation: " + header.isolation + "\n";
  if (!header.note.empty()) tap += "# " + terminal_safe(header.note) + "\n";
  tap += "# limits: " + header.limits + "\n";
  if (!header.limits_note.empty()) tap += "# " + terminal_safe(header.limits_note) + "\n";
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    tap += (c.result.passed() ? "ok " : "not ok ") + std::to_string(i + 1) + " - " +
           terminal_safe(c.name);
    if (c.result.passed()) {
      tap += "\n";
      continue;
    }
    // The verdict and message on the test's line, so that a harness shows
    // the reason; a '#' there would start a directive.
    tap += " " + description_safe(std::string(c.result.name()) + ": " + c.result.message) + "\n";
    // The YAML block: texts as JSON strings, which YAML reads too.
    tap += "  ---\n  verdict: " + std::string(c.result.name()) +
           "\n  message: " + json_string(c.result.message) +
           "\n  time: " + seconds_text(c.seconds) + "\n  cpu_time: " + seconds_text(c.cpu_seconds) +
           "\n  peak_memory: " + std::to_string(c.peak_bytes) +
           "\n  stderr_tail: " + json_string(c.stderr_tail) +
           "\n  recheck: " + json_string(c.recheck) + "\n  reproduce: " + json_string(c.reproduce) +
           "\n  ...\n";
  }
  tap += "# score: " + std::to_string(score_percent(cases)) + " %\n";
  return tap;
}

}  // namespace mxcalc_cases
