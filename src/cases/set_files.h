// Reading a case set from its directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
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

// Every file of dir by name, with a hash of its bytes.
using fingerprint = std::map<std::string, uint64_t>;
fingerprint fingerprint_of(const std::filesystem::path& dir);

// The names that were added, removed or changed from before to after.
std::vector<std::string> changed_files(const fingerprint& before, const fingerprint& after);

}  // namespace mxcalc_cases
