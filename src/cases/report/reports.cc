/*
 * Works out the totals that the report formats share, and writes a check as JSON, JUnit XML or
 * TAP. Each writer takes the same header and list of cases, builds the whole text in memory and
 * returns it, so writing it to a file is left to the caller. The counts rest on result.passed()
 * alone, so passed and failed add up to the number of cases. Nothing is kept between calls.
 */
#include "cases/report/reports.h"

#include "cases/text/escaping.h"

#include <cstdio>
#include <nlohmann/json.hpp>

namespace mxcalc_cases {

namespace {

int failures(const std::vector<case_report>& cases) {
  int n = 0;
  // The negated bool adds 1 for a case that did not pass and 0 for one that did.
  for (const auto& c : cases) n += !c.result.passed();
  return n;
}

// A sum over the cases, which can exceed the header's wall time when cases run in parallel.
double total_seconds(const std::vector<case_report>& cases) {
  double total = 0;
  for (const auto& c : cases) total += c.seconds;
  return total;
}

}  // namespace

// Text must pass through once only, since a second pass would escape the ampersands that the first
// one wrote.
std::string markup_escaped(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // Tab and newline are kept. Other control characters and each byte from 0x80 up become
        // '?', so a two-byte UTF-8 character gives two of them.
        out += (c < 0x20 && c != '\t' && c != '\n') || c >= 0x80 ? '?' : static_cast<char>(c);
    }
  }
  return out;
}

namespace {

std::string xml_escaped(const std::string& text) {
  return markup_escaped(text);
}

// Seconds with three decimals: 1.23456 gives 1.235. A value too long for the buffer is cut, not
// written past its end.
std::string seconds_text(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", s);
  return text;
}

}  // namespace

// Keyed by the verdict's name, so the entries come out sorted by name, and a verdict that no case
// has is absent rather than 0.
std::map<std::string, int> verdict_counts(const std::vector<case_report>& cases) {
  std::map<std::string, int> counts;
  for (const auto& c : cases) ++counts[c.result.name()];
  return counts;
}

int score_percent(const std::vector<case_report>& cases) {
  // No cases score 0; this also keeps the division below from dividing by zero.
  if (cases.empty()) return 0;
  auto passed = static_cast<long>(cases.size()) - failures(cases);
  // Integer division rounds down: 2 of 3 gives 66 and 199 of 200 gives 99, so 100 means that every
  // case passed.
  return static_cast<int>(passed * 100 / static_cast<long>(cases.size()));
}

std::string json_report(const report_header& header, const std::vector<case_report>& cases) {
  nlohmann::json report;
  report["set"] = header.set;
  report["isolation"] = header.isolation;
  if (!header.note.empty()) report["isolation_note"] = header.note;
  report["limits"] = header.limits;
  if (!header.limits_note.empty()) report["limits_note"] = header.limits_note;
  report["parallel"] = header.parallel;
  report["passed"] = static_cast<int>(cases.size()) - failures(cases);
  report["failed"] = failures(cases);
  report["score"] = score_percent(cases);
  report["verdicts"] = verdict_counts(cases);
  report["wall_time"] = header.wall_seconds;
  double cpu = 0;
  for (const auto& c : cases) cpu += c.cpu_seconds;
  report["cpu_time"] = cpu;
  // Set before the loop, so that a check with no cases writes an empty list instead of leaving the
  // key out.
  report["cases"] = nlohmann::json::array();
  for (const auto& c : cases) {
    nlohmann::json one = {{"name", c.name},
                          {"verdict", c.result.name()},
                          {"time", c.seconds},
                          {"cpu_time", c.cpu_seconds},
                          {"peak_memory", c.peak_bytes},
                          {"message", c.result.message}};
    if (!c.breakage.empty()) one["breakage"] = c.breakage;
    // Failures carry both keys even when the texts are empty, and passed cases carry neither.
    if (!c.result.passed()) {
      one["stderr_tail"] = c.stderr_tail;
      one["reproduce"] = c.reproduce;
    }
    report["cases"].push_back(one);
  }
  // Messages are escaped text already, so the report is valid UTF-8 whatever
  // the program wrote.
  return report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string junit_report(const report_header& header, const std::vector<case_report>& cases) {
  const std::string& set = header.set;
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<testsuites tests=\"" + std::to_string(cases.size()) + "\" failures=\"" +
         std::to_string(failures(cases)) + "\" time=\"" + seconds_text(total_seconds(cases)) +
         "\">\n";
  // Repeats the totals of the outer element, as there is just one suite.
  xml += "  <testsuite name=\"" + xml_escaped(set) + "\" tests=\"" + std::to_string(cases.size()) +
         "\" failures=\"" + std::to_string(failures(cases)) + "\" errors=\"0\" time=\"" +
         seconds_text(total_seconds(cases)) + "\">\n";
  xml += "    <properties>\n      <property name=\"isolation\" value=\"" +
         xml_escaped(header.isolation) + "\"/>\n      <property name=\"limits\" value=\"" +
         xml_escaped(header.limits) + "\"/>\n      <property name=\"score\" value=\"" +
         std::to_string(score_percent(cases)) + "\"/>\n    </properties>\n";
  for (const auto& c : cases) {
    xml += "    <testcase classname=\"" + xml_escaped(set) + "\" name=\"" + xml_escaped(c.name) +
           "\" time=\"" + seconds_text(c.seconds) + "\">\n";
    xml += "      <properties>\n        <property name=\"cpu_time\" value=\"" +
           seconds_text(c.cpu_seconds) + "\"/>\n        <property name=\"peak_memory\" value=\"" +
           std::to_string(c.peak_bytes) + "\"/>\n      </properties>\n";
    if (!c.result.passed()) {
      // The name and message are joined with the rerun command before escaping, so the line break
      // between them reaches the body as it is.
      xml += "      <failure type=\"" + xml_escaped(c.result.name()) + "\" message=\"" +
             xml_escaped(c.result.message) + "\">" +
             xml_escaped(std::string(c.result.name()) + ": " + c.result.message +
                         "\nrerun: " + c.reproduce) +
             "</failure>\n";
      // No element is written when there is nothing to show.
      if (!c.stderr_tail.empty()) {
        xml += "      <system-err>" + xml_escaped(c.stderr_tail) + "</system-err>\n";
      }
    }
    xml += "    </testcase>\n";
  }
  xml += "  </testsuite>\n</testsuites>\n";
  return xml;
}

namespace {

// A text as a JSON string, which YAML reads too: control characters are
// escaped, and a byte that is not UTF-8 is replaced rather than thrown over.
std::string json_string(const std::string& text) {
  // An indent of -1 keeps the result on one line, so it fits after a YAML key; a line end in the
  // text comes out as an escape.
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string tap_report(const report_header& header, const std::vector<case_report>& cases) {
  // The plan line tells a reader how many results to expect: 1..3 for three cases, 1..0 for none.
  std::string tap = "TAP version 13\n1.." + std::to_string(cases.size()) + "\n";
  tap += "# isolation: " + header.isolation + "\n";
  if (!header.note.empty()) tap += "# " + terminal_safe(header.note) + "\n";
  tap += "# limits: " + header.limits + "\n";
  if (!header.limits_note.empty()) tap += "# " + terminal_safe(header.limits_note) + "\n";
  for (size_t i = 0; i < cases.size(); ++i) {
    const auto& c = cases[i];
    // Test numbers start at 1 to agree with the plan, so the case at index 0 is number 1.
    tap += (c.result.passed() ? "ok " : "not ok ") + std::to_string(i + 1) + " - " +
           terminal_safe(c.name) + "\n";
    if (c.result.passed()) continue;
    // The YAML block: texts as JSON strings, which YAML reads too.
    tap += "  ---\n  verdict: " + std::string(c.result.name()) +
           "\n  message: " + json_string(c.result.message) +
           "\n  time: " + seconds_text(c.seconds) + "\n  cpu_time: " + seconds_text(c.cpu_seconds) +
           "\n  peak_memory: " + std::to_string(c.peak_bytes) +
           "\n  stderr_tail: " + json_string(c.stderr_tail) +
           "\n  reproduce: " + json_string(c.reproduce) + "\n  ...\n";
  }
  // The score is a comment line, so TAP readers do not take it for a result.
  tap += "# score: " + std::to_string(score_percent(cases)) + " %\n";
  return tap;
}

}  // namespace mxcalc_cases
