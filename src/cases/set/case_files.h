// The files of case NNN of a set, the one place their names and formats are
// written: the input NNN.in, its references NNN.out, NNN.err and
// NNN.status (the exit status and a newline), and NNN.seed (the seed, then
// the kind of breakage of a case broken on purpose). Each is read as a set
// file (set_files.h): data, never followed through a link.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cases/set/case_set.h"

namespace mxcalc_cases {

// The names of the cases in dir (each NNN with an NNN.in), in numeric
// order; false with why where there are none.
bool list_cases(const std::filesystem::path& dir, std::vector<std::string>* names,
                std::string* why);

// "NNN.in" and the like for the case whose path without extension is base.
std::filesystem::path input_file(const std::filesystem::path& base);
// Every file of the case, its input first.
std::vector<std::filesystem::path> case_files(const std::filesystem::path& base);

// The fingerprint of the set's cases: of each named case's files, their
// names and bytes, as 16 hexadecimal digits; files is fingerprint_of(dir).
std::string cases_fingerprint(const std::map<std::string, uint64_t>& files,
                              const std::vector<std::string>& names);

// Whether the three references are all there (as links too).
bool has_references(const std::filesystem::path& base);

// Writes the input and the seed line of a made case; the names written are
// added to *written. False with errno.
bool write_made_case(const std::filesystem::path& base, const std::string& input, uint32_t seed,
                     const std::string& broken, std::vector<std::string>* written);
bool write_references(const std::filesystem::path& base, const reference& r,
                      std::vector<std::string>* written);

// Reads the references: false with *error naming the file and why; where
// one is missing or the status is no status, *error says the case has none.
bool read_references(const std::filesystem::path& base, reference* r, std::string* error);

// The seed and the kind of change NNN.seed names (-1 and "" without a
// .seed, "" for none); false with *error where it is there and cannot be
// read.
bool read_made(const std::filesystem::path& base, long* seed, std::string* kind,
               std::string* error);

}  // namespace mxcalc_cases
