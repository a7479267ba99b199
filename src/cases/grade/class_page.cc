// The class's page: what a teacher reads first after a grade.
#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>

#include "cases/grade/class_outputs.h"
#include "cases/model/solver_model.h"
#include "cases/report/markup.h"
#include "cases/set/case_lists.h"

namespace mxcalc_cases {

namespace {

const char* const style =
    "body{font:15px/1.4 system-ui,sans-serif;margin:2em;color:#222}h1{font-size:1.4em}"
    "table{border-collapse:collapse;margin:1em 0}td,th{border:1px solid #ccc;padding:.2em .6em;"
    "text-align:left;vertical-align:top}td.n{text-align:right}"
    ".strip{display:flex;gap:1px;margin:.3em 0}.strip span{display:block;width:1.2em;"
    "height:1.2em;border:1px solid #999}svg text{font:11px sans-serif}";

// Ten bins of the scores in percent of the maximum, as SVG bars.
std::string histogram(const std::vector<graded_submission>& class_list) {
  int bins[10] = {};
  for (const auto& s : class_list) {
    // A submission without a maximum counts as 0 percent, which avoids dividing by zero and keeps
    // it in the first bin.
    double percent = s.max_score > 0 ? 100 * s.score / s.max_score : 0;
    // A score of 87.5 percent falls into bin 8. A full score would give index 10, so it is capped
    // at 9 and the last bin runs from 90 to 100.
    ++bins[std::min(9, static_cast<int>(percent / 10))];
  }
  // At least 1, so that an empty class gives bars of height 0 instead of a division by zero.
  int most = std::max(1, *std::max_element(std::begin(bins), std::end(bins)));
  std::string svg =
      "<svg id=\"histogram\" width=\"440\" height=\"160\" role=\"img\" "
      "aria-label=\"scores of the class\">";
  for (int b = 0; b < 10; ++b) {
    // The fullest bin is 120 high and the others are in proportion. SVG's y grows downwards, so a
    // bar starts at 130 minus its height and all stand on y = 130: with 3 in a bin and 6 in the
    // fullest, the height is 60 and y is 70.
    double height = 120.0 * bins[b] / most;
    svg += "<rect data-bin=\"" + std::to_string(b * 10) + "\" data-count=\"" +
           std::to_string(bins[b]) + "\" x=\"" + std::to_string(20 + 40 * b) + "\" y=\"" +
           printed("%.1f", 130 - height) + "\" width=\"36\" height=\"" + printed("%.1f", height) +
           "\" fill=\"#0072b2\"><title>" + std::to_string(b * 10) + "-" +
           std::to_string(b == 9 ? 100 : b * 10 + 9) + " %: " + std::to_string(bins[b]) +
           "</title></rect><text x=\"" + std::to_string(22 + 40 * b) + "\" y=\"148\">" +
           std::to_string(b * 10) + "</text>";
  }
  return svg + "</svg>\n";
}

// For each group, its cases by the share of built submissions failing them.
std::string strips(const std::vector<graded_submission>& class_list,
                   const std::vector<case_group>& groups) {
  // Keyed by name, so the squares of a strip come in name order. The second count is of
  // submissions that have a report for the case, so one without case reports changes no share.
  std::map<std::string, std::pair<int, int>> failing;  // case: failed, ran
  for (const auto& s : class_list) {
    for (const auto& c : s.cases) {
      auto& f = failing[c.name];
      f.first += c.result.passed() ? 0 : 1;
      ++f.second;
    }
  }
  std::vector<case_group> shown = groups;
  // Without groups a single strip named "all" takes the cases numbered 0 to 9999999.
  if (shown.empty()) shown.push_back({"all", 100, "0-9999999", false});
  std::string out = "<h2>Cases by the share failing them</h2>\n";
  for (const auto& g : shown) {
    out += "<p>" + html(g.name) + (g.hidden ? " (hidden)" : "") + "</p><div class=\"strip\">";
    for (const auto& [name, f] : failing) {
      // Tested for each group on its own: a case listed in two groups appears in both strips, and
      // one listed in none appears nowhere.
      if (!case_listed(g.cases, case_number(name))) continue;
      double share = f.second > 0 ? static_cast<double>(f.first) / f.second : 0;
      // From green at no failures to red when everyone fails, with blue fixed at 40. A share of
      // 0.25 gives red 63 and green 191, hence "#3fbf40".
      int red = static_cast<int>(255 * share), green = static_cast<int>(255 * (1 - share));
      char colour[16];
      std::snprintf(colour, sizeof colour, "#%02x%02x40", red, green);
      out += "<span data-case=\"" + html(name) + "\" data-failed=\"" + std::to_string(f.first) +
             "\" style=\"background:" + colour + "\" title=\"" + html(name) + ": " +
             std::to_string(f.first) + " of " + std::to_string(f.second) + " failed\"></span>";
    }
    out += "</div>\n";
  }
  return out;
}

// A message with its numbers as N: failures alike but for the values.
std::string shape_of(const std::string& message) {
  std::string out;
  for (size_t i = 0; i < message.size(); ++i) {
    bool digit = message[i] >= '0' && message[i] <= '9';
    if (!digit) {
      out += message[i];
      continue;
    }
    out += 'N';
    // Dots are swallowed along with the digits, so a decimal is one N. A full stop right after a
    // number goes too: "got 3." becomes "got N".
    while (i + 1 < message.size() &&
           ((message[i + 1] >= '0' && message[i + 1] <= '9') || message[i + 1] == '.')) {
      ++i;
    }
  }
  return out;
}

// The failures most students share: the same verdict with a message of the
// same shape, on any case; each with the students, the cases and one
// message as it was.
std::string common_failures(const std::vector<graded_submission>& class_list) {
  struct alike {
    // Sets, so a student who fails many cases in the same way still counts once.
    std::set<std::string> students, cases;
    std::string example;
  };
  std::map<std::pair<std::string, std::string>, alike> kinds;
  for (const auto& s : class_list) {
    for (const auto& c : s.cases) {
      if (c.result.passed()) continue;
      alike& a = kinds[{c.result.name(), shape_of(c.result.message)}];
      a.students.insert(s.name);
      a.cases.insert(c.name);
      // The first message met stands for the whole kind, with its real values and the case it came
      // from.
      if (a.example.empty()) a.example = c.name + ": " + c.result.message;
    }
  }
  // By students, ties in the map's order (of verdict and shape).
  std::vector<std::pair<std::string, const alike*>> order;
  // std::sort may reorder equal elements, so the map's order is recorded as a rank and used to
  // break ties. The same gradebook then always gives the same list.
  size_t rank = 0;
  std::map<const alike*, size_t> ranks;
  for (const auto& [key, a] : kinds) {
    // Pointers into the map stay valid because its nodes do not move and nothing is inserted after
    // this point.
    order.push_back({key.first, &a});
    ranks[&a] = rank++;
  }
  std::sort(order.begin(), order.end(), [&](const auto& x, const auto& y) {
    size_t nx = x.second->students.size(), ny = y.second->students.size();
    return nx != ny ? nx > ny : ranks[x.second] < ranks[y.second];
  });
  std::string out = "<h2>The commonest failures</h2>\n<ol id=\"common\">";
  for (size_t i = 0; i < order.size() && i < 10; ++i) {
    const auto& [verdict, a] = order[i];
    size_t n = a->students.size();
    std::vector<std::string> cases(a->cases.begin(), a->cases.end());
    out += "<li data-students=\"" + std::to_string(n) + "\">" + std::to_string(n) +
           (n == 1 ? " student" : " students") + ", " + std::to_string(cases.size()) +
           (cases.size() == 1 ? " case" : " cases") + " (" + html(case_list(cases)) +
           "): " + html(verdict) + ", such as " + html(a->example) + "</li>";
  }
  return out + "</ol>\n";
}

// An output as code, its line ends shown: "[1]" and a mark for its newline.
std::string output_code(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\u21b5") : html(std::string(1, c));
  // An empty output is spelled out, since an empty code element would show nothing on the page.
  return "<code>" + (out.empty() ? std::string("(nothing)") : out) + "</code>";
}

// The class's mistakes by their smallest instance: the shrunk failures
// alike in verdict, instance and outputs, each with its students; the most
// students first.
std::string shrunk_mistakes(const std::vector<graded_submission>& class_list) {
  using key = std::tuple<std::string, std::string, std::string, std::string>;
  // The key is the full text of all four fields, so students are grouped only where their failures
  // shrank to the same instance with the same outputs. The message is not part of it; the first
  // one that is not empty is kept for display.
  std::map<key, std::pair<std::set<std::string>, std::string>> alike;  // students, a message
  for (const auto& s : class_list) {
    for (const auto& f : s.shrunk) {
      auto& a = alike[key{f.verdict, f.instance, f.expected, f.got}];
      a.first.insert(s.name);
      if (a.second.empty()) a.second = f.message;
    }
  }
  // Points at the map's own keys and values to avoid copying the instances and outputs; the map
  // must stay unchanged while this is in use.
  std::vector<std::pair<const key*, const std::pair<std::set<std::string>, std::string>*>> order;
  order.reserve(alike.size());
  for (const auto& [k, a] : alike) order.push_back({&k, &a});
  // Being stable, this leaves mistakes with equally many students in the map's order, so no rank
  // is needed here.
  std::stable_sort(order.begin(), order.end(), [](const auto& x, const auto& y) {
    return x.second->first.size() > y.second->first.size();
  });
  std::string out =
      "<h2>The class's most common mistakes, by their smallest instance</h2>\n<ol id=\"shrunk\">";
  for (size_t i = 0; i < order.size() && i < 20; ++i) {
    const auto& [verdict, instance, expected, got] = *order[i].first;
    size_t n = order[i].second->first.size();
    out += "<li data-students=\"" + std::to_string(n) + "\" data-verdict=\"" + html(verdict) +
           "\">" + std::to_string(n) + (n == 1 ? " student: " : " students: ");
    std::string lines;
    size_t at = 0;
    // Shows the instance on one line, without its blank lines. "A=[1]\n\nA\n" has size 9: the
    // first pass takes 0 to 5, the second finds an empty line at 6 and adds nothing, the third
    // takes the A at 7, and at becomes 9, which ends the loop.
    while (at < instance.size()) {
      // find gives npos on a last line without a newline; the minimum turns that into the end of
      // the text.
      size_t end = std::min(instance.find('\n', at), instance.size());
      // The brackets around the right side make it a std::string first; two plain character
      // pointers could not be added.
      if (end > at)
        lines += (lines.empty() ? "" : ", ") +
                 ("<code>" + html(instance.substr(at, end - at)) + "</code>");
      at = end + 1;
    }
    out += lines + ": ";
    // Only for these two verdicts do the outputs explain the failure; the others show the message
    // instead.
    if (verdict == "wrong-output" || verdict == "wrong-error-output") {
      out += "expected " + output_code(expected) + ", got " + output_code(got);
    } else {
      out += html(verdict) + ": " + html(order[i].second->second);
    }
    std::vector<std::string> names(order[i].second->first.begin(), order[i].second->first.end());
    out += " <span class=\"who\">(";
    for (size_t k = 0; k < names.size(); ++k) {
      // The name is encoded twice over for its two places: link_part for the address, whose result
      // holds no character special to HTML, and html for the visible text.
      out += (k > 0 ? ", " : "") + ("<a href=\"feedback/" + link_part(names[k]) +
                                    "/report.html\">" + html(names[k]) + "</a>");
    }
    out += ")</span></li>";
  }
  return out + "</ol>\n";
}

// How many students' outputs match each typical mistake.
std::string typical_mistakes(const std::vector<graded_submission>& class_list) {
  std::string out = "<h2>Typical mistakes</h2>\n<ul id=\"mistakes\">";
  for (const auto& m : mistakes()) {
    size_t n = 0;
    for (const auto& s : class_list) {
      // Adds at most 1 for a student, even if the mistake were listed twice for one submission.
      n += std::count(s.mistakes.begin(), s.mistakes.end(), m.name) > 0 ? 1 : 0;
    }
    // Mistakes nobody made are left out. The rest keep the order of mistakes(), not that of their
    // counts.
    if (n == 0) continue;
    out += "<li data-mistake=\"" + html(m.name) + "\" data-students=\"" + std::to_string(n) +
           "\">" + std::to_string(n) + (n == 1 ? " student: " : " students: ") +
           html(m.description) + "</li>";
  }
  return out + "</ul>\n";
}

}  // namespace

std::string link_part(const std::string& name) {
  std::string out;
  // The byte has to be unsigned: a negative char would be widened by the format to eight hex
  // digits and cut off by the buffer. As it is, "é" in UTF-8 becomes "%C3%A9". A slash is encoded
  // as well, so a name cannot split into two parts of the path.
  for (unsigned char c : name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string class_page(const std::string& set, const std::vector<graded_submission>& class_list,
                       const std::vector<case_group>& groups) {
  double total = 0;
  int build_failures = 0;
  for (const auto& s : class_list) {
    // The mean is taken over percentages, so submissions with different maxima weigh the same: 8
    // of 10 and 30 of 60 give 80 and 50, hence 65.0. One without a maximum adds 0 but still counts
    // in the divisor.
    total += s.max_score > 0 ? 100 * s.score / s.max_score : 0;
    build_failures += s.build == build_result::failed ? 1 : 0;
  }
  std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" +
                     html("mxcalc-cases grade: " + set) + "</title><style>" + style +
                     "</style></head><body>\n<h1>" + html("mxcalc-cases grade: " + set) + "</h1>\n";
  page += "<p id=\"summary\" data-submissions=\"" + std::to_string(class_list.size()) +
          "\" data-build-failures=\"" + std::to_string(build_failures) + "\">" +
          std::to_string(class_list.size()) + " submissions, mean score " +
          printed("%.1f", class_list.empty() ? 0 : total / static_cast<double>(class_list.size())) +
          " %, " + std::to_string(build_failures) + " failed to build</p>\n";
  page += histogram(class_list) + strips(class_list, groups) + shrunk_mistakes(class_list) +
          typical_mistakes(class_list) + common_failures(class_list);
  page += "<h2>Build failures</h2>\n<ul id=\"build-failures\">";
  for (const auto& s : class_list) {
    if (s.build != build_result::failed) continue;
    // Only the first line of the build output. Without a newline find gives npos, and substr then
    // takes the whole text.
    std::string first = s.build_output.substr(0, s.build_output.find('\n'));
    page += "<li>" + html(s.name) + ": <code>" + html(first) + "</code></li>";
  }
  page +=
      "</ul>\n<h2>Students</h2>\n<table id=\"students\"><thead><tr><th>student</th>"
      "<th>score</th><th>build</th><th>passed</th><th>failed</th></tr></thead><tbody>\n";
  // Rows keep the order of class_list and are not ranked by score.
  for (const auto& s : class_list) {
    page += "<tr data-student=\"" + html(s.name) + "\"><td><a href=\"feedback/" +
            link_part(s.name) + "/report.html\">" + html(s.name) + "</a></td><td class=\"n\">" +
            printed("%.2f", s.score) + " / " + printed("%.0f", s.max_score) + "</td><td>" +
            build_result_name(s.build) + "</td><td class=\"n\">" + std::to_string(s.passed) +
            "</td><td class=\"n\">" + std::to_string(s.failed) + "</td></tr>\n";
  }
  return page + "</tbody></table>\n</body></html>\n";
}

}  // namespace mxcalc_cases
