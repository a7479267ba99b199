/*
 * Turns the text of a groups file into case_group values and back, and works out the groups of a
 * made set. read_groups takes the file from the set's folder, hands its text to groups_from_text,
 * which parses it line by line, and then counts for each case the groups that list it. groups_text
 * writes lines in the form the parser reads.
 */
#include "cases/set/groups.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "cases/set/case_lists.h"
#include "cases/set/set_files.h"

namespace mxcalc_cases {

namespace fs = std::filesystem;

namespace {

// One line: NAME WEIGHT CASES [hidden]; false with why.
bool parse_group(const std::string& line, case_group* g, std::string* why) {
  std::istringstream words(line);
  std::string weight, flag, extra;
  if (!(words >> g->name >> weight >> g->cases)) {
    *why = "wants NAME WEIGHT CASES [hidden]";
    return false;
  }
  char* end = nullptr;
  // strtod leaves errno alone when it succeeds, so an old error has to be cleared first.
  errno = 0;
  g->weight = std::strtod(weight.c_str(), &end);
  // Written as !(weight >= 0) so that "nan", which strtod accepts, is refused too; "inf" fails the
  // upper bound, and "70x" leaves end at the x.
  if (errno != 0 || *end != '\0' || !(g->weight >= 0) || g->weight > 1e6) {
    *why = "the weight " + weight + " is no number from 0 to 1000000";
    return false;
  }
  if (!valid_case_list(g->cases)) {
    *why = "the cases " + g->cases + " are no list such as 1-80 or 3,7-9";
    return false;
  }
  // With no fourth word the read fails and flag stays empty, which makes the group a visible one.
  if (words >> flag && flag != "hidden") {
    *why = "after the cases comes hidden or nothing, not " + flag;
    return false;
  }
  g->hidden = flag == "hidden";
  if (words >> extra) {
    *why = "more than NAME WEIGHT CASES [hidden]";
    return false;
  }
  return true;
}

}  // namespace

bool groups_from_text(const std::string& text, std::vector<case_group>* groups,
                      std::string* error) {
  groups->clear();
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // The blank test comes first, so line[0] is read only where there is a character. Skipped
    // lines still count in number.
    if (line.find_first_not_of(" \t") == std::string::npos || line[0] == '#') continue;
    case_group g;
    std::string why;
    if (!parse_group(line, &g, &why)) {
      *error = "line " + std::to_string(number) + ": " + why;
      return false;
    }
    groups->push_back(g);
  }
  return true;
}

bool read_groups(const fs::path& dir, const std::vector<std::string>& case_names,
                 std::vector<case_group>* groups, std::string* error) {
  groups->clear();
  fs::path path = dir / groups_name;
  std::error_code e;
  // symlink_status does not follow links: a dangling link counts as present and is refused by
  // read_set_file, not taken for a missing file.
  if (!fs::exists(fs::symlink_status(path, e))) return true;
  std::string text;
  if (!read_set_file(path, &text, error)) return false;
  if (!groups_from_text(text, groups, error)) {
    *error = path.string() + ", " + *error;
    return false;
  }
  for (const auto& name : case_names) {
    int in = 0;
    for (const auto& g : *groups) in += case_listed(g.cases, case_number(name)) ? 1 : 0;
    // A file of comments alone gives no groups and passes. Otherwise, with cases 001 to 004, "a 1
    // 1-3" leaves in at 0 for 004.
    if (in != 1 && !groups->empty()) {
      *error =
          path.string() + ": case " + name + (in == 0 ? " is in no group" : " is in two groups");
      return false;
    }
  }
  return true;
}

std::string groups_text(const std::vector<case_group>& groups) {
  std::string text;
  for (const auto& g : groups) {
    char weight[32];
    std::snprintf(weight, sizeof weight, "%g", g.weight);
    text += g.name + " " + weight + " " + g.cases + (g.hidden ? " hidden" : "") + "\n";
  }
  return text;
}

std::vector<case_group> made_groups(const std::vector<bool>& broken) {
  std::vector<std::string> valid, invalid;
  for (size_t i = 0; i < broken.size(); ++i) {
    (broken[i] ? invalid : valid).push_back(std::to_string(i + 1));
  }
  std::vector<case_group> groups;
  double count = static_cast<double>(broken.size());
  if (!valid.empty()) {
    // Weights are percentages of all cases: 3 valid of 5 give 60. count cannot be 0 here, since
    // valid holds a case.
    groups.push_back(
        {"valid", 100.0 * static_cast<double>(valid.size()) / count, case_list(valid), false});
  }
  if (!invalid.empty()) {
    groups.push_back(
        {"invalid", 100.0 * static_cast<double>(invalid.size()) / count, case_list(invalid), true});
  }
  return groups;
}

}  // namespace mxcalc_cases
