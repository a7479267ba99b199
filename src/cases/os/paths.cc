/*
 * Resolves paths against the file system and looks programs up in PATH. path_inside compares text
 * only, so it relies on both paths being resolved already, as absolute does. find_program takes
 * the first candidate that is an executable regular file.
 */
#include "cases/os/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace mxcalc_cases {

namespace fs = std::filesystem;

std::string absolute(const std::string& path) {
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(fs::absolute(path), error);
  if (!error) return canonical.string();
  fs::path plain = fs::absolute(path, error);
  return error ? path : plain.string();
}

bool path_inside(const std::string& path, const std::string& dir) {
  // The general test would want a second '/' right after the root's own, and "/usr" would fail it.
  if (dir == "/") return !path.empty() && path[0] == '/';
  // The '/' after the prefix keeps "/a/bc" from counting as inside "/a/b".
  return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                         path[dir.size()] == '/');
}

bool find_program(const std::string& name, std::string* path, std::string* error) {
  auto usable = [&](const std::string& candidate) {
    struct stat st {};
    if (stat(candidate.c_str(), &st) != 0) return false;
    // Later candidates that do not exist leave this error standing, so the more telling cause is
    // reported.
    if (!S_ISREG(st.st_mode) || access(candidate.c_str(), X_OK) != 0) {
      *error = "not executable: " + candidate;
      return false;
    }
    *path = candidate;
    return true;
  };
  *error = "no such program: " + name;
  if (name.find('/') != std::string::npos) return usable(name);
  const char* search = std::getenv("PATH");
  std::string dirs = search != nullptr ? search : "/usr/bin:/bin";
  size_t at = 0;
  // The <= admits an empty last entry: for "a:" the second round has at = 2, equal to the size,
  // and tries ".".
  while (at <= dirs.size()) {
    size_t end = std::min(dirs.find(':', at), dirs.size());
    std::string candidate = end > at ? dirs.substr(at, end - at) : ".";
    candidate += '/';
    candidate += name;
    if (usable(candidate)) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace mxcalc_cases
