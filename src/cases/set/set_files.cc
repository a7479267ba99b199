#include "cases/set/set_files.h"
#include "cases/os/descriptors.h"
#include "cases/text/hashing.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <sstream>

namespace mxcalc_cases {

namespace fs = std::filesystem;

namespace {

std::string too_large(const fs::path& path) {
  return path.string() + " is larger than " + std::to_string(max_set_file_bytes >> 20) + " MB";
}

}  // namespace

int open_set_file(const fs::path& path, std::string* error, bool* missing) {
  if (missing != nullptr) *missing = false;
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0) {
    int e = errno;
    if (e == ELOOP) {
      *error = path.string() + " is a symbolic link, not a file";
    } else {
      if (missing != nullptr) *missing = e == ENOENT;
      *error = "cannot read " + path.string() + ": " + std::strerror(e);
    }
    return -1;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = path.string() + " is not a regular file";
  } else if (st.st_size > max_set_file_bytes) {
    *error = too_large(path);
  } else if (fcntl(fd, F_SETFL, 0) == 0) {
    return fd;
  } else {
    *error = "cannot read " + path.string() + ": " + std::strerror(errno);
  }
  close(fd);
  return -1;
}

namespace {

// The rest of fd, at most cap bytes; false with errno (EFBIG past the cap).
// Closes fd.
bool read_and_close(int fd, long long cap, std::string* text) {
  std::string all;
  bool ok = read_to_end(fd, &all, static_cast<size_t>(cap));
  int error = errno;
  close(fd);
  if (!ok) {
    errno = error;
    return false;
  }
  *text = std::move(all);
  return true;
}

}  // namespace

bool read_set_file(const fs::path& path, std::string* text, std::string* error, bool* missing) {
  int fd = open_set_file(path, error, missing);
  if (fd < 0) return false;
  if (read_and_close(fd, max_set_file_bytes, text)) return true;
  *error = errno == EFBIG ? too_large(path)
                          : "cannot read " + path.string() + ": " + std::strerror(errno);
  return false;
}

bool read_file(const fs::path& path, std::string* text) {
  std::string all;
  if (!read_whole_file(path.string(), &all, std::numeric_limits<size_t>::max())) return false;
  *text = std::move(all);
  return true;
}

namespace {

// Atomic: a grade's shrinks write their candidates from threads of their own.
std::atomic<int> failing_write = 0, failing_error = 0;

}  // namespace

void fail_file_write(int nth, int error) {
  failing_write = nth;
  failing_error = error;
}

bool write_file(const fs::path& path, const std::string& text) {
  if (failing_write.load() > 0 && --failing_write == 0) {
    // As a full disk does: the file is made, and its bytes are lost.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
    errno = failing_error;
    return false;
  }
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  if (!write_all(fd, text.data(), text.size())) {
    int error = errno;
    close(fd);
    errno = error;
    return false;
  }
  return close(fd) == 0;
}

namespace {

// A new file beside path, named from it, or -1 with errno.
int file_beside(const fs::path& path, std::string* name) {
  *name = path.string() + ".new-XXXXXX";
  int fd = mkstemp(name->data());
  if (fd < 0) return -1;
  // As the file would be made the usual way: mkstemp's is private.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  return fd;
}

// What is at path: nothing or a regular file (replaced by a new file beside
// it), a device or a pipe such as /dev/stdout (written as it is), a folder.
enum class place { file, device, folder };

place place_of(const fs::path& path, fs::path* target) {
  std::error_code error;
  *target = fs::is_symlink(path, error) ? fs::weakly_canonical(path, error) : path;
  if (error) *target = path;  // a link's target is what is replaced
  struct stat st {};
  if (stat(target->c_str(), &st) != 0 || S_ISREG(st.st_mode)) return place::file;
  return S_ISDIR(st.st_mode) ? place::folder : place::device;
}

// Puts text (or, for nullptr, nothing but a trial) into a new file beside
// target, which then takes target's place.
bool replace_beside(const fs::path& target, const std::string* text) {
  std::string fresh;
  int fd = file_beside(target, &fresh);
  if (fd < 0) return false;
  close(fd);
  if (text == nullptr) return unlink(fresh.c_str()) == 0;
  if (write_file(fresh, *text) && rename(fresh.c_str(), target.c_str()) == 0) return true;
  int error = errno;
  unlink(fresh.c_str());
  errno = error;
  return false;
}

}  // namespace

bool replace_file(const fs::path& path, const std::string& text) {
  fs::path target;
  switch (place_of(path, &target)) {
    case place::file:
      return replace_beside(target, &text);
    case place::device:
      return write_file(target, text);
    case place::folder:
      break;
  }
  errno = EISDIR;
  return false;
}

bool can_replace(const fs::path& path) {
  fs::path target;
  switch (place_of(path, &target)) {
    case place::file:
      return replace_beside(target, nullptr);
    case place::device:
      return access(target.c_str(), W_OK) == 0;
    case place::folder:
      break;
  }
  errno = EISDIR;
  return false;
}

std::vector<std::string> read_manifest(const fs::path& dir) {
  std::vector<std::string> names;
  std::string text, error;
  if (!read_set_file(dir / manifest_name, &text, &error)) return names;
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
  all.erase(std::unique(all.begin(), all.end()), all.end());
  std::string text;
  for (const auto& name : all) text += name + "\n";
  return write_file(dir / manifest_name, text);
}

fingerprint fingerprint_of(const fs::path& dir) {
  fingerprint files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    uint64_t hash = fnv_start;
    // Anything but a regular file (a link, a FIFO) counts by its kind and
    // where a link points: it is never opened.
    struct stat st {};
    std::string unread;
    if (lstat(entry.path().c_str(), &st) != 0) {
      unread = "gone";
    } else if (S_ISLNK(st.st_mode)) {
      std::error_code e;
      unread = "link " + fs::read_symlink(entry.path(), e).string();
    } else if (!S_ISREG(st.st_mode)) {
      unread = "kind " + std::to_string(st.st_mode & S_IFMT);
    }
    std::string why;
    int fd = unread.empty() ? open_set_file(entry.path(), &why) : -1;
    if (!unread.empty() || fd < 0) {
      hash = fnv1a(unread + why, hash);
    } else {
      char block[1 << 16];
      ssize_t n;
      while ((n = read(fd, block, sizeof block)) > 0) {
        hash = fnv1a(std::string_view(block, static_cast<size_t>(n)), hash);
      }
      if (n < 0) hash = 0;
      close(fd);
    }
    files[entry.path().filename().string()] = hash;
  }
  return files;
}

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
