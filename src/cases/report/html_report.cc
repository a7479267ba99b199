// The check as one page a teacher opens: no script, no file beside it.
#include <algorithm>
#include <cstdio>
#include <map>
#include <utility>

#include "cases/report/markup.h"
#include "cases/report/reports.h"
#include "cases/text/quantities.h"

namespace mxcalc_cases {

namespace {

// Goes unescaped into the page's style element. Its class names and ids must match what the
// functions below write, and the red verdict text relies on the verdict being the second column of
// the table.
const char* const style =
    "body{font:15px/1.4 system-ui,sans-serif;margin:2em;color:#222}"
    "h1{font-size:1.4em}table{border-collapse:collapse;margin:1em 0}"
    "td,th{border:1px solid #ccc;padding:.2em .6em;text-align:left;vertical-align:top}"
    "dl#heading{display:grid;grid-template-columns:max-content auto;gap:.1em 1em}"
    "dl#heading dt{font-weight:bold}dl#heading dd{margin:0}"
    "td.n{text-align:right}.bar{display:flex;height:1.6em;border:1px solid #999}"
    ".bar span{display:block;overflow:hidden;white-space:nowrap;padding:0 .3em;color:#fff;"
    "font-size:.9em}.bar span+span{border-left:2px solid #fff}"
    ".legend span{display:inline-block;margin-right:1em}"
    ".legend i{display:inline-block;width:.9em;height:.9em;margin-right:.3em;"
    "vertical-align:-.1em}"
    "tr.v-failed{background:#fdecec}tr.v-failed td:nth-child(2){color:#b00;font-weight:bold}"
    ".pair{display:flex;gap:1em}.pair div{flex:1;min-width:0}"
    "pre{background:#f6f6f6;padding:.5em;white-space:pre-wrap;word-break:break-all}"
    "mark{background:#fd4;font-weight:bold}.eol{color:#999}";

// One colour a verdict kind, told apart by people with the common colour
// blindnesses too (Okabe and Ito's palette, and greys).
const char* kind_colour(verdict_kind kind) {
  switch (kind) {
    case verdict_kind::passed:
      return "#009e73";
    case verdict_kind::wrong_output:
      return "#d55e00";
    case verdict_kind::wrong_error_output:
      return "#e69f00";
    case verdict_kind::wrong_status:
      return "#cc79a7";
    case verdict_kind::crashed:
      return "#000000";
    case verdict_kind::timed_out:
      return "#0072b2";
    case verdict_kind::memory_limit:
      return "#56b4e9";
    case verdict_kind::output_limit:
      return "#8a6d00";
    case verdict_kind::cannot_run:
      return "#666666";
    case verdict_kind::not_run:
      return "#999999";
    case verdict_kind::flaky:
      return "#7b3294";
  }
  // Reached only by a value outside the kinds listed. The switch has no default, so a compiler can
  // warn when a new kind has no colour.
  return "#999999";
}

// The kinds that occur, passed first, then the most frequent.
std::vector<std::pair<verdict_kind, int>> kinds_in_order(const std::vector<case_report>& cases) {
  // A kind that no case has never enters the map, so the bar and the legend get no empty entries.
  std::map<verdict_kind, int> counts;
  for (const auto& c : cases) ++counts[c.result.kind];
  std::vector<std::pair<verdict_kind, int>> order(counts.begin(), counts.end());
  // Ties by the kind's order, so that the order is one (a plain sort).
  std::sort(order.begin(), order.end(), [](const auto& x, const auto& y) {
    // Passed leads even when it is rare: passed 3, timed_out 1 and crashed 5 come out as passed,
    // crashed, timed_out.
    bool x_passed = x.first == verdict_kind::passed, y_passed = y.first == verdict_kind::passed;
    if (x_passed != y_passed) return x_passed;
    return x.second != y.second ? x.second > y.second : x.first < y.first;
  });
  return order;
}

// Builds the bar and its legend in one pass over the same list, so both show the kinds in the same
// order and colours.
std::string bar(const std::vector<case_report>& cases) {
  std::string out = "<div class=\"bar\" id=\"bar\">";
  std::string legend = "<p class=\"legend\" id=\"legend\">";
  for (const auto& [kind, count] : kinds_in_order(cases)) {
    std::string name = kind_name(kind);
    // The kind's share of the cases in percent, used as the span's width: 3 of 8 gives 37.50%.
    // With no cases there are no kinds either, so the loop body does not run and nothing is
    // divided by zero.
    double share = 100.0 * count / static_cast<double>(cases.size());
    out += "<span data-verdict=\"" + html(name) + "\" data-count=\"" + std::to_string(count) +
           "\" style=\"width:" + printed("%.2f", share) + "%;background:" + kind_colour(kind) +
           "\" title=\"" + html(name) + ": " + std::to_string(count) + "\">" + html(name) + " " +
           std::to_string(count) + "</span>";
    legend += "<span data-verdict=\"" + html(name) +
              "\"><i style=\"background:" + kind_colour(kind) + "\"></i>" + html(name) + " (" +
              std::to_string(count) + ")</span>";
  }
  return out + "</div>\n" + legend + "</p>\n";
}

std::string table(const std::vector<case_report>& cases) {
  std::string out =
      "<table id=\"cases\"><thead><tr><th>case</th><th>verdict</th><th>CPU</th><th>memory</th>"
      "<th>message</th></tr></thead><tbody>\n";
  for (const auto& c : cases) {
    // Escaped once here, then used in the attribute, the link and the cell. The link works because
    // failure builds its section's id from the same escaped name, so the two must change together.
    std::string name = html(c.name);
    // A failure's row leads to its details below.
    std::string shown =
        c.result.passed() ? name : "<a href=\"#case-" + name + "\">" + name + "</a>";
    out += "<tr class=\"" + std::string(c.result.passed() ? "v-passed" : "v-failed") +
           "\" data-case=\"" + name + "\"><td>" + shown + "</td><td>" + html(c.result.name()) +
           "</td><td class=\"n\">" + printed("%.3f s", c.cpu_seconds) + "</td><td class=\"n\">" +
           html(megabytes(c.peak_bytes)) + "</td><td>" + html(c.result.message) + "</td></tr>\n";
  }
  return out + "</tbody></table>\n";
}

// Escaped text with its line ends shown: a faint mark, then a line break.
std::string with_line_ends(const std::string& text) {
  // Expects text in which a line end is written as a backslash and an n, as two characters.
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash is taken together with the character after it, so an escaped backslash followed
    // by a plain n is not mistaken for a line end. A lone backslash at the very end falls through
    // and is written as it is.
    if (text[i] == '\\' && i + 1 < text.size()) {
      if (text[i + 1] == 'n') {
        out += "<span class=\"eol\">\u21b5</span>\n";
      } else {
        out += html(text.substr(i, 2));
      }
      // Steps over the second character of the pair; the loop's own step passes the first.
      ++i;
      continue;
    }
    // Escaping one character at a time gives the same text as escaping all at once, since
    // markup_escaped looks at each byte alone.
    out += html(std::string(1, text[i]));
  }
  return out;
}

// One half of a side-by-side pair, with the middle text highlighted. Given an empty mark and
// after, it shows a single text with nothing highlighted, which is how failure prints whole
// outputs.
std::string side(const char* title, const std::string& before, const std::string& mark,
                 const std::string& after) {
  return "<div><h3>" + std::string(title) + "</h3><pre>" + with_line_ends(before) + "<mark>" +
         with_line_ends(mark) + "</mark>" + with_line_ends(after) + "</pre></div>";
}

// The details of one case that did not pass. Its id is the target of the link in that case's table
// row, and the optional parts are left out when the report does not hold them.
std::string failure(const case_report& c) {
  std::string out = "<section class=\"failure\" id=\"case-" + html(c.name) + "\" data-case=\"" +
                    html(c.name) + "\"><h2>" + html(c.name) + ": " + html(c.result.name()) +
                    "</h2><p>" + html(c.result.message) + "</p>";
  if (!c.breakage.empty()) out += "<p>broken on purpose: " + html(c.breakage) + "</p>";
  if (!c.variation.empty()) out += "<p>varied on purpose: " + html(c.variation) + "</p>";
  // The flag decides, not the excerpt's texts, so the pair appears even when one side is empty.
  if (c.has_difference) {
    const difference_excerpt& d = c.difference;
    out += "<div class=\"pair\">" +
           side("expected", d.expected_before, d.expected_mark, d.expected_after) +
           side("got", d.got_before, d.got_mark, d.got_after) + "</div>";
  }
  // The stream's name tells whether whole outputs were kept. Testing the texts instead would hide
  // a pair whose two sides are empty.
  if (!c.whole_output.stream.empty()) {
    out += "<div class=\"pair\">" + side("expected, whole", c.whole_output.expected, "", "") +
           side("got, whole", c.whole_output.got, "", "") + "</div>";
  }
  // Uses html rather than with_line_ends, so a backslash and an n in this text stay as they are.
  if (!c.stderr_tail.empty()) {
    out += "<h3>standard error, last lines</h3><pre class=\"stderr\">" + html(c.stderr_tail) +
           "</pre>";
  }
  return out + "<p>check again: <code>" + html(c.recheck) + "</code><br>run by hand: <code>" +
         html(c.reproduce) + "</code></p></section>\n";
}

std::string heading(const report_header& header, const std::vector<case_report>& cases) {
  // Escapes the value only. The id and the term are written as given, so they must be plain
  // literals.
  auto row = [](const char* id, const char* term, const std::string& value) {
    return "<dt>" + std::string(term) + "</dt><dd id=\"" + id + "\">" + html(value) + "</dd>";
  };
  // An empty line is taken below to mean that the whole set ran, and the row then says "all" and
  // the set's size.
  std::string subset = subset_line(header, cases);
  // The limits row joins its parts as "time, memory M; limits (note)". The brackets go when the
  // note is empty, and the isolation row treats its note the same way.
  return "<dl id=\"heading\">" + row("h-program", "program", header.program) +
         row("h-set", "set", header.set) + row("h-started", "started", header.started) +
         row("h-limits", "limits",
             header.time_limit + ", memory " + header.memory_limit + "; " + header.limits +
                 (header.limits_note.empty() ? "" : " (" + header.limits_note + ")")) +
         row("h-isolation", "isolation",
             header.isolation + (header.note.empty() ? "" : " (" + header.note + ")")) +
         row("h-cases", "cases",
             subset.empty() ? "all " + std::to_string(header.cases_in_set) : subset) +
         "</dl>\n";
}

}  // namespace

// The totals are worked out first because the summary stands above everything drawn from the
// cases. After it come the bar, the table and a section for each failure, in the order of the
// list.
std::string html_report(const report_header& header, const std::vector<case_report>& cases) {
  int failed = 0;
  double cpu = 0;
  for (const auto& c : cases) {
    failed += !c.result.passed();
    // Only CPU time is summed here. Wall time comes from the header, since cases that run side by
    // side would add up to more than the time that passed.
    cpu += c.cpu_seconds;
  }
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" +
                     html("mxcalc-cases check: " + header.set) + "</title><style>" + style +
                     "</style></head><body>\n<h1>" + html("mxcalc-cases check: " + header.program) +
                     "</h1>\n" + heading(header, cases);
  // The counts are written twice, as data attributes for programs and as text for people. The
  // failures cannot outnumber the cases, so the unsigned subtraction does not wrap.
  page += "<p id=\"summary\" data-passed=\"" + std::to_string(cases.size() - failed) +
          "\" data-failed=\"" + std::to_string(failed) + "\" data-cases-in-set=\"" +
          std::to_string(header.cases_in_set) + "\">" + std::to_string(cases.size() - failed) +
          " passed, " + std::to_string(failed) + " failed, score " +
          std::to_string(score_percent(cases)) + " %; CPU " + printed("%.2f", cpu) + " s, wall " +
          printed("%.2f", header.wall_seconds) + " s</p>\n";
  page += bar(cases) + table(cases);
  // Sections are written for failures only, just as the table links only the names of failures.
  for (const auto& c : cases) {
    if (!c.result.passed()) page += failure(c);
  }
  return page + "</body></html>\n";
}

}  // namespace mxcalc_cases
