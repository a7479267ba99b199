// A set's groups (the file groups in the set): one line a group, NAME
// WEIGHT CASES [hidden], such as "valid 70 1-80" or "invalid 30 81-100
// hidden". A group scores the share of its cases passed times its weight
// (or its weight only when all pass); a hidden group's feedback gives the
// verdict only. Without the file every case weighs the same.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mxcalc_cases {

inline constexpr const char* groups_name = "groups";

// How a group scores: the share of its cases passed, or all or nothing.
enum class group_scoring { share, all };

struct case_group {
  std::string name;
  double weight = 0;
  std::string cases;  // a list as --cases takes it
  bool hidden = false;
};

// Reads dir's groups: true with none where there is no file; false with
// *error naming the line for one that cannot be read, or for a case in no
// group or in two.
bool read_groups(const std::filesystem::path& dir, const std::vector<std::string>& case_names,
                 std::vector<case_group>* groups, std::string* error);

// Groups from the file's text, without checking them against a set's cases;
// false with *error naming the line.
bool groups_from_text(const std::string& text, std::vector<case_group>* groups, std::string* error);

// The file's text for groups.
std::string groups_text(const std::vector<case_group>& groups);

// The groups a made set gets: its valid cases, then those broken on purpose
// (hidden: the breakage is the lesson), each weighed by its count.
std::vector<case_group> made_groups(const std::vector<bool>& broken);

}  // namespace mxcalc_cases
