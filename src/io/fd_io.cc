/*
 * Connects byte sources and output sinks to file descriptors. On a refill the unread bytes move to
 * just in front of the place where the block is read, so the window stays one contiguous run.
 * Reads pass a failure up as a negative errno, writes as a positive one, and it ends in the error
 * field of the source or sink.
 */
#include "io/fd_io.h"

#include <cerrno>
#include <cstring>

namespace mxcalc {

// One read of up to n bytes: the count, 0 at end of file, or -errno.
static ssize_t read_some(const fd_calls& sys, int fd, unsigned char* buf, size_t n) {
  for (;;) {
    ssize_t got = sys.read(fd, buf, n);
    if (got >= 0) return got;
    int error = errno;
    if (error == EINTR) continue;
    // A successful wait leaves 0 here, so the loop reads again; a failed poll leaves its own
    // errno.
    if (error == EAGAIN || error == EWOULDBLOCK) error = wait_until_ready(sys, fd, POLLIN);
    if (error != 0) return -error;
  }
}

static size_t fill_from_fd(byte_source& src) {
  auto& reader = *static_cast<fd_reader*>(src.ctx);
  size_t kept = static_cast<size_t>(src.end - src.cur);
  if (reader.at_end || kept >= byte_source_carry) return 0;
  unsigned char* start = reader.buf + byte_source_carry - kept;
  // With one byte kept, start is buf + 15 and the block follows at buf + 16. After short reads the
  // old and new places can overlap, hence memmove.
  std::memmove(start, src.cur, kept);
  ssize_t got = read_some(*reader.sys, reader.fd, reader.buf + byte_source_carry, fd_read_block);
  src.cur = start;
  // At end of input or on a failed read the window still holds the kept bytes, so the reader can
  // consume them.
  src.end = reader.buf + byte_source_carry + (got > 0 ? got : 0);
  if (got > 0) return static_cast<size_t>(got);
  reader.at_end = true;
  if (got < 0) src.error = static_cast<int>(-got);
  return 0;
}

byte_source fd_source(fd_reader& reader, int fd, const fd_calls& sys) {
  reader.fd = fd;
  reader.sys = &sys;
  reader.at_end = false;
  byte_source src;
  // The window starts out empty, so the first access to a byte triggers the first read.
  src.cur = src.end = reader.buf + byte_source_carry;
  src.fill = fill_from_fd;
  src.ctx = &reader;
  return src;
}

static int write_to_fd(output_sink& sink, const char* data, size_t n) {
  const auto& writer = *static_cast<fd_writer*>(sink.ctx);
  while (n > 0) {
    ssize_t put = writer.sys->write(writer.fd, data, n);
    // A write may take only part of the data; the loop goes on with the rest.
    if (put > 0) {
      data += put;
      n -= static_cast<size_t>(put);
      continue;
    }
    if (put == 0) return EIO;  // nothing taken and no reason given
    int error = errno;
    if (error == EINTR) continue;
    if (error == EAGAIN || error == EWOULDBLOCK)
      error = wait_until_ready(*writer.sys, writer.fd, POLLOUT);
    if (error != 0) return error;
  }
  return 0;
}

output_sink fd_sink(fd_writer& writer, int fd, const fd_calls& sys) {
  writer.fd = fd;
  writer.sys = &sys;
  output_sink sink;
  sink.buf = writer.buf;
  sink.cap = sizeof writer.buf;
  sink.block = fd_write_block;
  sink.emit = write_to_fd;
  sink.ctx = &writer;
  return sink;
}

}  // namespace mxcalc
