// A set is written whole or not at all: its new state is made in a folder
// beside it, which then takes its place.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cases/set/case_set.h"
#include "cases/set/set_cases.h"

namespace mxcalc_cases {

// A fresh folder beside dir, as a folder made the usual way would be (not
// private to its owner); empty where none can be made.
std::filesystem::path folder_beside(const std::filesystem::path& dir);

// Puts the complete set at from in the place of dir, then removes the old;
// false with errno, dir as it was.
bool put_in_place(const std::filesystem::path& from, const std::filesystem::path& dir);

// Writes cases into dir, named in turn as names gives them; the names of
// the files written are added to *written. False with errno and
// *failed_at, the file that could not be written.
bool write_cases(const std::filesystem::path& dir, const std::vector<made_case>& cases,
                 const std::vector<std::string>& names, std::vector<std::string>* written,
                 std::string* failed_at);

// Adds cases to the set at dir, whole or not at all, numbered on from its
// last numbered case; a groups file make wrote is made again for all the
// cases. *names gets the new cases' names. False with *error, dir as it
// was; refused where dir has a groups file of its own, in which the new
// cases would lie in no group.
bool add_cases(const std::filesystem::path& dir, const std::vector<set_case>& existing,
               const std::vector<made_case>& more, std::vector<std::string>* names,
               std::string* error);

}  // namespace mxcalc_cases
