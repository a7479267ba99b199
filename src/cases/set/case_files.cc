/*
 * Maps a case's base path, its folder and name without an extension, to the files of that case,
 * and lists, writes, reads and hashes them. The names list_cases finds are what cases_fingerprint
 * goes over, while the writers and readers take one base at a time. What write_made_case and
 * write_references put on disk, read_made and read_references take apart again, so the formats of
 * the two pairs must change together. Results come back through pointers next to a bool, which has
 * to be looked at first.
 */
#include "cases/set/case_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "cases/set/set_files.h"
#include "cases/text/hashing.h"

namespace mxcalc_cases {

namespace fs = std::filesystem;

namespace {

// Appends to the whole path, where replace_extension would cut a base that has a dot of its own:
// "a.b" gives "a.b.in", not "a.in".
fs::path with(const fs::path& base, const char* extension) {
  return base.string() + extension;
}

void trim_end(std::string* text) {
  while (!text->empty() && std::isspace(static_cast<unsigned char>(text->back()))) {
    text->pop_back();
  }
}

// An exit status as NNN.status holds it: 0 to 255, digits only.
bool parse_status(std::string text, int* status) {
  // Takes off the newline write_references ends the status with. Three digits at most also keep
  // strtol far from overflow: "256" gets that far and is refused by the range check, "1000" is not
  // even converted.
  trim_end(&text);
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  long v = std::strtol(text.c_str(), nullptr, 10);
  if (v > 255) return false;
  *status = static_cast<int>(v);
  return true;
}

}  // namespace

bool list_cases(const fs::path& dir, std::vector<std::string>* names, std::string* why) {
  std::error_code error;
  if (!fs::is_directory(dir, error)) {
    *why = fs::exists(dir, error) ? dir.string() +
                                        " is a file, not a set: a set is a folder of cases "
                                        "(NNN.in with NNN.out, NNN.err and NNN.status)"
                                  : "no such directory: " + dir.string();
    return false;
  }
  // With an error code, a folder that cannot be opened gives an empty walk instead of an
  // exception, and so ends in the "no cases" message.
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    if (entry.path().extension() == ".in") names->push_back(entry.path().stem().string());
  }
  if (names->empty()) {
    *why = "no cases (NNN.in) in " + dir.string();
    return false;
  }
  // Numeric order: shorter digit strings first, then as text.
  std::sort(names->begin(), names->end(), [](const std::string& x, const std::string& y) {
    // Comparing as text alone would put "1000" before "999".
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  });
  return true;
}

fs::path input_file(const fs::path& base) {
  return with(base, ".in");
}

std::vector<fs::path> case_files(const fs::path& base) {
  return {with(base, ".in"), with(base, ".out"), with(base, ".err"), with(base, ".status"),
          with(base, ".seed")};
}

// Looks the files up by case name without a folder, so the keys of files have to be names like
// "007.in". A file that is not in the map counts as 0 and its name is still hashed. The order of
// names changes the result.
std::string cases_fingerprint(const std::map<std::string, uint64_t>& files,
                              const std::vector<std::string>& names) {
  // Over each file's hash and each byte of its name, every one as eight
  // bytes, least significant first.
  uint64_t hash = fnv_start;
  auto add = [&](uint64_t value) {
    char bytes[8];
    // Shifting takes the bytes out in the same order on every machine, whatever its own byte
    // order.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    hash = fnv1a(std::string_view(bytes, sizeof bytes), hash);
  };
  for (const auto& name : names) {
    for (const auto& path : case_files(name)) {
      auto file = files.find(path.string());
      add(file == files.end() ? 0 : file->second);
      for (char c : path.string()) add(static_cast<unsigned char>(c));
    }
  }
  return hex_digits(hash);
}

bool has_references(const fs::path& base) {
  for (const char* ext : {".out", ".err", ".status"}) {
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link counts as there; following it
    // would say it is not.
    if (!fs::exists(fs::symlink_status(with(base, ext), error))) return false;
  }
  return true;
}

bool write_made_case(const fs::path& base, const std::string& input, uint32_t seed,
                     const std::string& broken, std::vector<std::string>* written) {
  std::string name = base.filename().string();
  // Noted before anything is written, so the list also covers a file left half done by a failed
  // write.
  written->insert(written->end(), {name + ".in", name + ".seed"});
  std::string seed_line = std::to_string(seed) + (broken.empty() ? "" : " " + broken) + "\n";
  return write_file(with(base, ".in"), input) && write_file(with(base, ".seed"), seed_line);
}

bool write_references(const fs::path& base, const reference& r, std::vector<std::string>* written) {
  std::string name = base.filename().string();
  for (const char* ext : {".out", ".err", ".status"}) written->push_back(name + ext);
  return write_file(with(base, ".out"), r.out) && write_file(with(base, ".err"), r.err) &&
         write_file(with(base, ".status"), std::to_string(r.status) + "\n");
}

bool read_references(const fs::path& base, reference* r, std::string* error) {
  std::string status;
  bool missing = false;
  bool complete = read_set_file(with(base, ".out"), &r->out, error, &missing) &&
                  read_set_file(with(base, ".err"), &r->err, error, &missing) &&
                  read_set_file(with(base, ".status"), &status, error, &missing);
  // Only a failure other than a missing file leaves here, with the message read_set_file gave; a
  // missing file goes on to the message below.
  if (!complete && !missing) return false;
  if (!complete || !parse_status(status, &r->status)) {
    *error = "case " + base.string() + " has no references (mxcalc-cases answer " +
             base.parent_path().string() + " writes them)";
    return false;
  }
  return true;
}

bool read_made(const fs::path& base, long* number, std::string* kind, std::string* error) {
  std::string seed;
  bool missing = false;
  kind->clear();
  *number = -1;
  if (!read_set_file(with(base, ".seed"), &seed, error, &missing)) return missing;
  char* end = nullptr;
  long n = std::strtol(seed.c_str(), &end, 10);
  // Text without leading digits, or a seed of 1000000000 or more, leaves -1, but the kind after
  // the blank is still read: "42 no-empty-line" gives 42 and "no-empty-line".
  if (end != seed.c_str() && n >= 0 && n < static_cast<long>(seed_count)) *number = n;
  size_t blank = seed.find(' ');
  if (blank != std::string::npos) {
    *kind = seed.substr(blank + 1);
    trim_end(kind);
  }
  return true;
}

}  // namespace mxcalc_cases
