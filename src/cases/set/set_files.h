// Reading and writing a case set in its directory. The files that make and
// answer write are recorded in the set's manifest, so that a later make
// --force removes exactly those.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace mxcalc_cases {

// The whole file, or false.
bool read_file(const std::filesystem::path& path, std::string* text);

// A set's files are data from whoever wrote the set: each is opened without
// following a link (nor blocking on a FIFO), must be a regular file and is
// read only up to this size.
inline constexpr long long max_set_file_bytes = 1ll << 30;

// Opens a set's file for reading, or returns -1 with *error naming it and
// why ("... is a symbolic link, not a file"); *missing tells a file that is
// not there from one that is refused.
int open_set_file(const std::filesystem::path& path, std::string* error, bool* missing = nullptr);

// The whole of a set's file, as open_set_file opens it; false with *error.
bool read_set_file(const std::filesystem::path& path, std::string* text, std::string* error,
                   bool* missing = nullptr);

// Writes text to path whole, or returns false with errno set.
bool write_file(const std::filesystem::path& path, const std::string& text);

// A file a user keeps (a report) is replaced whole or not at all: text goes
// to a new file beside path, which then takes path's place. False with
// errno, path as it was.
bool replace_file(const std::filesystem::path& path, const std::string& text);

// Whether replace_file could put a file at path: a new file can be made
// beside it (and is removed). False with errno.
bool can_replace(const std::filesystem::path& path);

// For tests: the nth write_file from now on (1 the next) fails with error;
// 0 turns the switch off.
void fail_file_write(int nth, int error);

// The manifest: the file names make and answer wrote into dir.
inline constexpr const char* manifest_name = ".mxcalc-cases-files";
std::vector<std::string> read_manifest(const std::filesystem::path& dir);
bool add_to_manifest(const std::filesystem::path& dir, const std::vector<std::string>& names);

// Every file of dir by name, with a hash of its bytes.
using fingerprint = std::map<std::string, uint64_t>;
fingerprint fingerprint_of(const std::filesystem::path& dir);

// The names that were added, removed or changed from before to after.
std::vector<std::string> changed_files(const fingerprint& before, const fingerprint& after);

}  // namespace mxcalc_cases
