// A set's cases loaded for a check or a grade: each input (opened once, to
// refuse a link or a device before anything runs), its references and its
// breakage.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cases/set/case_set.h"

namespace mxcalc_cases {

struct set_case {
  std::string name;
  std::filesystem::path input;
  reference expected;
  std::string breakage;   // from NNN.seed
  std::string variation;  // from NNN.seed: a change that keeps the instance valid
  long seed = -1;         // from NNN.seed, or -1
};

// False with *error (naming the case or the file) where the set cannot be
// checked.
bool load_set_cases(const std::filesystem::path& dir, std::vector<set_case>* cases,
                    std::string* error);

// The largest reference, for the output limit.
size_t largest_reference(const std::vector<set_case>& cases);

}  // namespace mxcalc_cases
