// The check as one page a teacher opens: no script, no file beside it.
#include <cstdio>

#include "cases/report/markup.h"
#include "cases/report/reports.h"
#include "cases/text/quantities.h"

namespace mxcalc_cases {

namespace {

std::string html(const std::string& text) {
  return markup_escaped(text);
}

std::string printed(const char* format, double value) {
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

const char* const style =
    "body{font:15px/1.4 system-ui,sans-serif;margin:2em;color:#222}"
    "h1{font-size:1.4em}table{border-collapse:collapse;margin:1em 0}"
    "td,th{border:1px solid #ccc;padding:.2em .6em;text-align:left;vertical-align:top}"
    "td.n{text-align:right}.bar{display:flex;height:1.6em;border:1px solid #999}"
    ".bar span{display:block;overflow:hidden;white-space:nowrap;padding:0 .3em;color:#fff}"
    ".bar .ok{background:#2a7}.bar .bad{background:#c33}.bar span{font-size:.9em}"
    "tr.v-failed{background:#fdecec}tr.v-failed td:nth-child(2){color:#b00;font-weight:bold}"
    ".pair{display:flex;gap:1em}.pair div{flex:1;min-width:0}"
    "pre{background:#f6f6f6;padding:.5em;white-space:pre-wrap;word-break:break-all}"
    "mark{background:#fd4;font-weight:bold}";

std::string bar(const std::vector<case_report>& cases) {
  std::string out = "<div class=\"bar\" id=\"bar\">";
  for (const auto& [name, count] : verdict_counts(cases)) {
    double share = 100.0 * count / static_cast<double>(cases.size());
    out += "<span class=\"" + std::string(name == "passed" ? "ok" : "bad") + "\" data-verdict=\"" +
           html(name) + "\" data-count=\"" + std::to_string(count) +
           "\" style=\"width:" + printed("%.2f", share) + "%\" title=\"" + html(name) + ": " +
           std::to_string(count) + "\">" + html(name) + " " + std::to_string(count) + "</span>";
  }
  return out + "</div>\n";
}

std::string table(const std::vector<case_report>& cases) {
  std::string out =
      "<table id=\"cases\"><thead><tr><th>case</th><th>verdict</th><th>CPU</th><th>memory</th>"
      "<th>message</th></tr></thead><tbody>\n";
  for (const auto& c : cases) {
    out += "<tr class=\"" + std::string(c.result.passed() ? "v-passed" : "v-failed") +
           "\" data-case=\"" + html(c.name) + "\"><td>" + html(c.name) + "</td><td>" +
           html(c.result.name()) + "</td><td class=\"n\">" + printed("%.3f s", c.cpu_seconds) +
           "</td><td class=\"n\">" + html(megabytes(c.peak_bytes)) + "</td><td>" +
           html(c.result.message) + "</td></tr>\n";
  }
  return out + "</tbody></table>\n";
}

std::string side(const char* title, const std::string& before, const std::string& mark,
                 const std::string& after) {
  return "<div><h3>" + std::string(title) + "</h3><pre>" + html(before) + "<mark>" + html(mark) +
         "</mark>" + html(after) + "</pre></div>";
}

std::string failure(const case_report& c) {
  std::string out = "<section class=\"failure\" id=\"case-" + html(c.name) + "\" data-case=\"" +
                    html(c.name) + "\"><h2>" + html(c.name) + ": " + html(c.result.name()) +
                    "</h2><p>" + html(c.result.message) + "</p>";
  if (!c.breakage.empty()) out += "<p>broken on purpose: " + html(c.breakage) + "</p>";
  if (c.has_difference) {
    const difference_excerpt& d = c.difference;
    out += "<div class=\"pair\">" +
           side("expected", d.expected_before, d.expected_mark, d.expected_after) +
           side("got", d.got_before, d.got_mark, d.got_after) + "</div>";
  }
  if (!c.stderr_tail.empty()) {
    out += "<h3>standard error, last lines</h3><pre class=\"stderr\">" + html(c.stderr_tail) +
           "</pre>";
  }
  return out + "<p>rerun: <code>" + html(c.reproduce) + "</code></p></section>\n";
}

}  // namespace

std::string html_report(const report_header& header, const std::vector<case_report>& cases) {
  int failed = 0;
  double cpu = 0;
  for (const auto& c : cases) {
    failed += !c.result.passed();
    cpu += c.cpu_seconds;
  }
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" +
                     html("mxcalc-cases check: " + header.set) + "</title><style>" + style +
                     "</style></head><body>\n<h1>" + html(header.set) + "</h1>\n";
  page += "<p id=\"summary\" data-passed=\"" + std::to_string(cases.size() - failed) +
          "\" data-failed=\"" + std::to_string(failed) + "\">" +
          std::to_string(cases.size() - failed) + " passed, " + std::to_string(failed) +
          " failed, score " + std::to_string(score_percent(cases)) + " %; CPU " +
          printed("%.2f", cpu) + " s, wall " + printed("%.2f", header.wall_seconds) +
          " s; isolation: " + html(header.isolation) +
          (header.note.empty() ? "" : " (" + html(header.note) + ")") +
          "; limits: " + html(header.limits) +
          (header.limits_note.empty() ? "" : " (" + html(header.limits_note) + ")") + "</p>\n";
  page += bar(cases) + table(cases);
  for (const auto& c : cases) {
    if (!c.result.passed()) page += failure(c);
  }
  return page + "</body></html>\n";
}

}  // namespace mxcalc_cases
