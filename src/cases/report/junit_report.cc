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
      xml += "      <failure type=\"" + xml_escaped(c.result.name()) + "\" message=\"" +
             xml_escaped(c.result.message) + "\">" +
             xml_escaped(std::string(c.result.name()) + ": " + c.result.message +
                         "\nrerun: " + c.reproduce) +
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
