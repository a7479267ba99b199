/*
 * Serves read, write and poll from one plan held in memory. A read or write first counts itself
 * and asks planned_failure whether to fail; if not, it moves a bounded piece between the caller's
 * buffer and the plan's strings. Counters and positions carry over from call to call until
 * reset_fake_fd puts a new plan in place.
 */
#include "fake_fd.h"

#include <algorithm>
#include <cstring>

namespace mxcalc_test {

namespace {

fake_fd_plan plan;

// Fails the call with errno set and returns true when the plan says so.
bool planned_failure(int call, int fail_at, int error) {
  // Still waiting here means a retry after EAGAIN with no poll between; clearing the flag counts
  // it once.
  if (plan.waiting) ++plan.retries_without_poll;
  plan.waiting = false;
  if (call == fail_at) {
    errno = error;
    return true;
  }
  if (plan.interrupt_every > 0 && call % plan.interrupt_every == 0) {
    // With interrupt_every = 3, reads 3, 6 and 9 give EAGAIN, EINTR, EAGAIN; reads and writes
    // share this alternation.
    bool would_block = ++plan.interrupts % 2 == 1;
    if (would_block) {
      ++plan.would_blocks;
      plan.waiting = true;
    }
    errno = would_block ? EAGAIN : EINTR;
    return true;
  }
  return false;
}

ssize_t fake_read(int, void* buf, size_t n) {
  if (planned_failure(++plan.reads, plan.fail_read_at, plan.read_errno)) return -1;
  // Becomes 0 once the input is used up, which read's caller takes as end of file.
  size_t take = std::min({n, plan.read_chunk, plan.input.size() - plan.input_pos});
  std::memcpy(buf, plan.input.data() + plan.input_pos, take);
  plan.input_pos += take;
  return static_cast<ssize_t>(take);
}

ssize_t fake_write(int, const void* buf, size_t n) {
  if (planned_failure(++plan.writes, plan.fail_write_at, plan.write_errno)) return -1;
  size_t put = std::min(n, plan.write_chunk);
  plan.output.append(static_cast<const char*>(buf), put);
  return static_cast<ssize_t>(put);
}

int fake_poll(pollfd* fds, nfds_t count, int) {
  plan.waiting = false;
  if (++plan.polls == plan.fail_poll_at) {
    errno = plan.poll_errno;
    return -1;
  }
  for (nfds_t i = 0; i < count; ++i) fds[i].revents = fds[i].events;
  return static_cast<int>(count);
}

}  // namespace

fake_fd_plan& reset_fake_fd(fake_fd_plan fresh) {
  plan = std::move(fresh);
  return plan;
}

const fake_fd_plan& fake_fd() {
  return plan;
}

const mxcalc::fd_calls& fake_fd_calls() {
  static const mxcalc::fd_calls calls{fake_read, fake_write, fake_poll};
  return calls;
}

}  // namespace mxcalc_test
