/*
 * Lists, reads and writes the files of a case set, and hashes a directory so that two moments of
 * it can be compared. The manifest functions sit on read_file and write_file: add_to_manifest
 * takes the old names from read_manifest, merges in the new ones and rewrites the list. read_file
 * and write_file work on raw descriptors and keep errno for the caller's message. The failure
 * switch is unlocked process-wide state, which write_file counts down.
 */
#include "cases/set_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "cases/commands.h"

namespace mxcalc_cases {

namespace fs = std::filesystem;

// Names are appended to what the vector already holds, so callers pass an empty one. A directory
// that cannot be opened yields no entries and ends in the "no cases" error.
int list_cases(const fs::path& dir, std::vector<std::string>* names) {
  std::error_code error;
  if (!fs::is_directory(dir, error)) return setup_error("no such directory: " + dir.string());
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    if (entry.path().extension() == ".in") names->push_back(entry.path().stem().string());
  }
  if (names->empty()) return setup_error("no cases (NNN.in) in " + dir.string());
  // Numeric order: shorter digit strings first, then as text.
  std::sort(names->begin(), names->end(), [](const std::string& x, const std::string& y) {
    // For example "9" comes before "10" by length, and "002" before "010" as text.
    return x.size() != y.size() ? x.size() < y.size() : x < y;
  });
  return 0;
}

bool has_references(const fs::path& base) {
  for (const char* ext : {".out", ".err", ".status"}) {
    if (!fs::exists(base.string() + ext)) return false;
  }
  return true;
}

// The text is handed over only after the last block, so on failure the caller's string keeps its
// old value.
bool read_file(const fs::path& path, std::string* text) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string all;
  char block[1 << 16];
  for (;;) {
    ssize_t n = read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may overwrite errno, so the cause of the failed read is saved across it.
      int error = errno;
      close(fd);
      errno = error;
      return false;
    }
    if (n == 0) break;
    all.append(block, static_cast<size_t>(n));
  }
  close(fd);
  *text = std::move(all);
  return true;
}

namespace {

// How many write_file calls remain up to and including the one that fails, and the errno it
// reports; a count of 0 means off.
int failing_write = 0, failing_error = 0;

}  // namespace

void fail_file_write(int nth, int error) {
  failing_write = nth;
  failing_error = error;
}

bool write_file(const fs::path& path, const std::string& text) {
  // After fail_file_write(2, ENOSPC) the first call counts down to 1 and writes normally, and the
  // second reaches 0 and fails. The count then stays at 0, so later calls write again.
  if (failing_write > 0 && --failing_write == 0) {
    // As a full disk does: the file is made, and its bytes are lost.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
    errno = failing_error;
    return false;
  }
  // The old bytes are gone once open succeeds, so a later failure leaves the file empty or
  // partial.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const char* at = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(fd, at, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so EIO stands in for it.
      int error = n < 0 ? errno : EIO;
      close(fd);
      errno = error;
      return false;
    }
    at += n;
    left -= static_cast<size_t>(n);
  }
  // Some file systems report a lost write only at close, so its result counts too.
  return close(fd) == 0;
}

std::vector<std::string> read_manifest(const fs::path& dir) {
  std::vector<std::string> names;
  std::string text;
  // A directory without a manifest reads as one with no recorded names.
  if (!read_file(dir / manifest_name, &text)) return names;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) names.push_back(line);
  }
  return names;
}

bool add_to_manifest(const fs::path& dir, const std::vector<std::string>& names) {
  std::vector<std::string> all = read_manifest(dir);
  all.insert(all.end(), names.begin(), names.end());
  std::sort(all.begin(), all.end());
  // unique drops only neighbours, so the sort must come first. Answering a set twice then still
  // lists each name once.
  all.erase(std::unique(all.begin(), all.end()), all.end());
  std::string text;
  for (const auto& name : all) text += name + "\n";
  return write_file(dir / manifest_name, text);
}

fingerprint fingerprint_of(const fs::path& dir) {
  fingerprint files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    std::ifstream f(entry.path(), std::ios::binary);
    char block[1 << 16];
    // The last short block makes read fail yet still has bytes in gcount. A file of 70000 bytes
    // gives 65536, then 4464, then 0, which ends the loop.
    while (f.read(block, sizeof block) || f.gcount() > 0) {
      for (std::streamsize i = 0; i < f.gcount(); ++i) {
        hash = (hash ^ static_cast<unsigned char>(block[i])) * 1099511628211ull;
      }
    }
    files[entry.path().filename().string()] = f.bad() ? 0 : hash;
  }
  return files;
}

// Removed and changed names come first, then added ones, each group in name order. From {a:1, b:2}
// to {b:3, c:4} the result is a, b, c.
std::vector<std::string> changed_files(const fingerprint& before, const fingerprint& after) {
  std::vector<std::string> names;
  for (const auto& [name, hash] : before) {
    auto now = after.find(name);
    if (now == after.end() || now->second != hash) names.push_back(name);
  }
  for (const auto& [name, hash] : after) {
    if (before.count(name) == 0) names.push_back(name);
  }
  return names;
}

}  // namespace mxcalc_cases
