// Paths as the system resolves them: absolute ones, one inside another, and
// a program found as execvp would find it.
#pragma once

#include <string>

namespace mxcalc_cases {

// The absolute path with its links resolved (as far as it exists).
std::string absolute(const std::string& path);

// Whether path is dir or lies below it (both absolute, without links).
bool path_inside(const std::string& path, const std::string& dir);

// Where argv[0] is found, as execvp would find it, or an error text.
bool find_program(const std::string& name, std::string* path, std::string* error);

}  // namespace mxcalc_cases
