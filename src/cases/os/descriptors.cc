/*
 * Repeats reads, writes and waits that a signal interrupted, and builds whole-buffer and
 * whole-file transfers on them. write_all and read_to_end loop over the single-call wrappers, and
 * read_whole_file adds opening and closing. A failure leaves its cause in errno for the caller.
 */
#include "cases/os/descriptors.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace mxcalc_cases {

ssize_t read_some(int fd, void* buffer, size_t size) {
  ssize_t n;
  do {
    n = read(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

ssize_t write_some(int fd, const void* data, size_t size) {
  ssize_t n;
  do {
    n = write(fd, data, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

bool write_all(int fd, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write_some(fd, at, size);
    if (n <= 0) {
      // A write that returns 0 sets no errno, so one is supplied here.
      if (n == 0) errno = EIO;
      return false;
    }
    at += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool read_to_end(int fd, std::string* text, size_t cap) {
  char block[1 << 16];
  for (;;) {
    ssize_t n = read_some(fd, block, sizeof block);
    if (n < 0) return false;
    if (n == 0) return true;
    text->append(block, static_cast<size_t>(n));
    // Checked after the append, so a refused *text can exceed cap by up to one block; what it held
    // beforehand counts too.
    if (text->size() > cap) {
      errno = EFBIG;
      return false;
    }
  }
}

bool read_whole_file(const std::string& path, std::string* text, size_t cap) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  text->clear();
  bool ok = read_to_end(fd, text, cap);
  // close may overwrite the errno that read_to_end left.
  int saved = errno;
  close(fd);
  errno = saved;
  return ok;
}

bool wait_for(pid_t pid, int* status) {
  int ignored = 0;
  while (waitpid(pid, status != nullptr ? status : &ignored, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

}  // namespace mxcalc_cases
