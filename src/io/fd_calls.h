// The system calls behind the fd reader and writer. They sit behind this seam
// so that a test can fail the Nth call with a chosen errno, or interrupt calls
// now and then, and see what the program makes of it.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstddef>

namespace mxcalc {

struct fd_calls {
  ssize_t (*read)(int fd, void* buf, size_t n);
  ssize_t (*write)(int fd, const void* buf, size_t n);
  int (*poll)(pollfd* fds, nfds_t count, int timeout_ms);
};

// The operating system's own.
const fd_calls& system_fd_calls();

// Waits until fd is ready for events (POLLIN or POLLOUT), retrying on EINTR.
// Returns 0, or the errno of a failed poll. Used after EAGAIN on an fd that
// its parent left non-blocking.
int wait_until_ready(const fd_calls& sys, int fd, short events);

}  // namespace mxcalc
