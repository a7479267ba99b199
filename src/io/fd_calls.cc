/*
 * Forwards the fd calls to the operating system through one shared table, and waits with poll
 * through whichever table the caller passes.
 */
#include "io/fd_calls.h"

#include <unistd.h>

#include <cerrno>

namespace mxcalc {

static ssize_t system_read(int fd, void* buf, size_t n) {
  return ::read(fd, buf, n);
}

static ssize_t system_write(int fd, const void* buf, size_t n) {
  return ::write(fd, buf, n);
}

static int system_poll(pollfd* fds, nfds_t count, int timeout_ms) {
  return ::poll(fds, count, timeout_ms);
}

const fd_calls& system_fd_calls() {
  // Lives as long as the program, so readers and writers may keep its address.
  static const fd_calls calls{system_read, system_write, system_poll};
  return calls;
}

int wait_until_ready(const fd_calls& sys, int fd, short events) {
  pollfd p{fd, events, 0};
  for (;;) {
    if (sys.poll(&p, 1, -1) >= 0) return 0;  // ready, or an error the next call reports
    if (errno != EINTR) return errno;
  }
}

}  // namespace mxcalc
