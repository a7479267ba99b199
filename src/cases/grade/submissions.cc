/*
 * Lists the submissions in a folder, hashes them, assigns them to shards and copies them. Hashing
 * and copying share one walk that reads the regular files in sorted order and passes on each one's
 * relative path, bytes and execute bit, so a hash does not depend on the order in which the file
 * system lists entries. The first failure ends a walk and is reported through why.
 */
#include "cases/grade/submissions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cases/os/descriptors.h"
#include "cases/set/set_files.h"
#include "cases/text/hashing.h"

namespace mxcalc_cases {

namespace fs = std::filesystem;

namespace {

// A submission's files below it, in name order, each a path relative to it.
bool files_of(const fs::path& root, std::vector<fs::path>* files, std::string* why) {
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_symlink(error)) {
      if (it->is_directory(error)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file(error)) files->push_back(fs::relative(it->path(), root, error));
  }
  if (error) {
    *why = "cannot read " + root.string() + ": " + error.message();
    return false;
  }
  std::sort(files->begin(), files->end());
  return true;
}

}  // namespace

bool list_submissions(const fs::path& dir, std::vector<submission>* list, std::string* why) {
  std::error_code error;
  if (!fs::is_directory(dir, error)) {
    *why = "no such folder of submissions: " + dir.string();
    return false;
  }
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    std::error_code e;
    // This test comes first because is_directory and is_regular_file follow links, so a link to a
    // folder would otherwise be listed as a submission.
    if (entry.is_symlink(e)) continue;
    std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    if (entry.is_directory(e)) list->push_back({name, entry.path(), true});
    if (entry.is_regular_file(e)) list->push_back({name, entry.path(), false});
  }
  if (error) {
    *why = "cannot read " + dir.string() + ": " + error.message();
    return false;
  }
  std::sort(list->begin(), list->end(),
            [](const submission& a, const submission& b) { return a.name < b.name; });
  return true;
}

namespace {

// Calls each(relative path, bytes, executable) for every file of the
// submission, in name order; false with why, or where each returns false.
template <typename Each>
bool each_file(const submission& s, std::string* why, Each each) {
  std::vector<fs::path> files;
  if (s.folder) {
    if (!files_of(s.path, &files, why)) return false;
  } else {
    files.push_back(s.path.filename());
  }
  // A one-file submission is walked from its parent, so its file name is hashed and copied with
  // it. For a folder the root is the folder itself, so its own name does not enter the hash.
  fs::path root = s.folder ? s.path : s.path.parent_path();
  for (const auto& relative : files) {
    std::string text;
    if (!read_set_file(root / relative, &text, why)) return false;
    struct stat st {};
    bool executable = stat((root / relative).c_str(), &st) == 0 && (st.st_mode & S_IXUSR) != 0;
    if (!each(relative, text, executable)) return false;
  }
  return true;
}

}  // namespace

bool content_hash(const submission& s, std::string* hash, std::string* why) {
  uint64_t h = fnv_start;
  bool read =
      each_file(s, why, [&](const fs::path& relative, const std::string& text, bool executable) {
        std::string name = relative.string();
        // The terminating zero byte keeps name and contents apart: without it, a file ab holding c
        // and a file a holding bc would hash alike.
        h = fnv1a(std::string_view(name.c_str(), name.size() + 1), h);  // its end too
        h = fnv1a(text, h);
        // The mode counts too: a file made executable is another submission.
        if (executable) h = fnv1a("x", h);
        return true;
      });
  if (!read) return false;
  *hash = hex_digits(h);
  return true;
}

bool in_shard(const std::string& name, int k, int n) {
  uint64_t h = fnv1a(name);
  // The remainder runs from 0 to n - 1 and the parts from 1 to n: with n = 3, a remainder of 2 is
  // part 3. n must be at least 1. Only the name is hashed, so a submission keeps its part when
  // others are added.
  return static_cast<int>(h % static_cast<uint64_t>(n)) == k - 1;
}

bool copy_submission(const submission& s, const fs::path& to, std::string* why) {
  return each_file(s, why, [&](const fs::path& relative, const std::string& text, bool executable) {
    std::error_code error;
    fs::create_directories((to / relative).parent_path(), error);
    if (!write_file(to / relative, text) ||
        chmod((to / relative).c_str(), executable ? 0700 : 0600) != 0) {
      *why = "cannot copy " + (s.path / relative).string() + ": " + std::strerror(errno);
      return false;
    }
    return true;
  });
}

}  // namespace mxcalc_cases
