// Reading a case set from its directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mxcalc_cases {

// The names of the cases in dir (each NNN with an NNN.in), in numeric order.
// Returns 0, or 2 after the error.
int list_cases(const std::filesystem::path& dir, std::vector<std::string>* names);

// Whether base.out, base.err and base.status are all there.
bool has_references(const std::filesystem::path& base);

// The whole file, or false.
bool read_file(const std::filesystem::path& path, std::string* text);

}  // namespace mxcalc_cases
