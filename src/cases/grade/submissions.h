// A class's submissions: every folder of the submissions folder is one
// student's (its name is the student's), a plain file a one-file
// submission. They are read, never written.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mxcalc_cases {

struct submission {
  std::string name;
  std::filesystem::path path;
  bool folder = true;
};

// The submissions in dir by name; false with why for a folder that cannot
// be read. Links and other non-files are left out: they are not data.
bool list_submissions(const std::filesystem::path& dir, std::vector<submission>* list,
                      std::string* why);

// A hash of a submission's names and bytes, as 16 hexadecimal digits: the
// same content, the same hash. False with why where a file cannot be read.
bool content_hash(const submission& s, std::string* hash, std::string* why);

// Whether the submission of that name is in part k (1 to n) of n.
bool in_shard(const std::string& name, int k, int n);

// Copies a submission into the folder to (which exists), links left out,
// each file its owner's alone; false with why.
bool copy_submission(const submission& s, const std::filesystem::path& to, std::string* why);

}  // namespace mxcalc_cases
