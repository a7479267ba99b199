/*
 * Writes a check as JUnit XML: one suite that holds the check's facts as properties and a testcase
 * for each case run. The text is appended in document order, so an element opened in one step must
 * be closed by a later one. Names, messages and header texts pass through xml_escaped, while
 * counts and times are written directly.
 */
#include "cases/report/markup.h"
#include "cases/report/reports.h"

namespace mxcalc_cases {

namespace {

std::string xml_escaped(const std::string& text) {
  return markup_escaped(text);
}

}  // namespace

std::string junit_report(const report_header& header, const std::vector<case_report>& cases) {
  const std::string& set = header.set;
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<testsuites tests=\"" + std::to_string(cases.size()) + "\" failures=\"" +
         std::to_string(failures(cases)) + "\" time=\"" + seconds_text(total_seconds(cases)) +
         "\">\n";
  // The errors count is fixed at 0: a case that did not pass counts as a failure whatever its
  // verdict, cannot_run included.
  xml += "  <testsuite name=\"" + xml_escaped(set) + "\" tests=\"" + std::to_string(cases.size()) +
         "\" failures=\"" + std::to_string(failures(cases)) + "\" errors=\"0\" time=\"" +
         seconds_text(total_seconds(cases)) + "\">\n";
  // Appends to xml through the captured reference, so properties appear in the order of the calls.
  // The name is not escaped and must be a plain literal.
  auto property = [&](const char* name, const std::string& value) {
    xml += "      <property name=\"" + std::string(name) + "\" value=\"" + xml_escaped(value) +
           "\"/>\n";
  };
  xml += "    <properties>\n";
  property("cases_in_set", std::to_string(header.cases_in_set));
  property("cases_run", std::to_string(cases.size()));
  if (std::string subset = subset_line(header, cases); !subset.empty()) property("subset", subset);
  property("set_fingerprint", header.set_fingerprint);
  property("program", header.program);
  property("time_limit", header.time_limit);
  property("memory_limit", header.memory_limit);
  property("isolation", header.isolation);
  property("limits", header.limits);
  property("score", std::to_string(score_percent(cases)));
  xml += "    </properties>\n";
  for (const auto& c : cases) {
    xml += "    <testcase classname=\"" + xml_escaped(set) + "\" name=\"" + xml_escaped(c.name) +
           "\" time=\"" + seconds_text(c.seconds) + "\">\n";
    // These properties belong to the single case; peak_memory is a plain number of bytes.
    xml += "      <properties>\n        <property name=\"cpu_time\" value=\"" +
           seconds_text(c.cpu_seconds) + "\"/>\n        <property name=\"peak_memory\" value=\"" +
           std::to_string(c.peak_bytes) + "\"/>\n      </properties>\n";
    if (!c.result.passed()) {
      // The attribute holds the message alone, and the element's body repeats it with the two
      // commands. The body is joined first and escaped once.
      xml += "      <failure type=\"" + xml_escaped(c.result.name()) + "\" message=\"" +
             xml_escaped(c.result.message) + "\">" +
             xml_escaped(std::string(c.result.name()) + ": " + c.result.message +
                         "\ncheck again: " + c.recheck + "\nrun by hand: " + c.reproduce) +
             "</failure>\n";
      if (!c.stderr_tail.empty()) {
        xml += "      <system-err>" + xml_escaped(c.stderr_tail) + "</system-err>\n";
      }
    }
    xml += "    </testcase>\n";
  }
  xml += "  </testsuite>\n</testsuites>\n";
  return xml;
}

}  // namespace mxcalc_cases
