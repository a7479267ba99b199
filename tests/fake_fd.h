// A fake of the fd calls over in-memory streams, with a failure switch, in the
// way leveldb's tests fake a file that fails. Reads of any fd take `input` in
// pieces of at most read_chunk bytes; writes append to `output` at most
// write_chunk bytes a call. The Nth read, write or poll (counted from 1) can
// fail with a chosen errno, and every interrupt_every-th read or write first
// fails with EAGAIN and EINTR in turn (interrupt_every >= 2).
#pragma once

#include <cerrno>
#include <cstddef>
#include <string>

#include "io/fd_calls.h"

namespace mxcalc_test {

struct fake_fd_plan {
  std::string input;
  size_t read_chunk = size_t{1} << 30;
  size_t write_chunk = size_t{1} << 30;
  int fail_read_at = 0;  // 0: never
  int read_errno = EIO;
  int fail_write_at = 0;
  int write_errno = ENOSPC;
  int fail_poll_at = 0;
  int poll_errno = ENOMEM;
  int interrupt_every = 0;

  // What happened.
  std::string output;
  size_t input_pos = 0;
  int reads = 0, writes = 0, polls = 0;
  int interrupts = 0;  // EINTR and EAGAIN given, in turn
  int would_blocks = 0;
  int retries_without_poll = 0;  // a call again after EAGAIN with no poll between
  bool waiting = false;          // EAGAIN given, no poll since
};

// The plan the fake calls follow: fresh for every test that calls this.
fake_fd_plan& reset_fake_fd(fake_fd_plan plan = {});
const fake_fd_plan& fake_fd();
const mxcalc::fd_calls& fake_fd_calls();

}  // namespace mxcalc_test
