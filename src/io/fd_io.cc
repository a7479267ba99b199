#include "io/fd_io.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>

namespace mxcalc {

static size_t fill_from_fd(byte_source& src) {
  auto& reader = *static_cast<fd_reader*>(src.ctx);
  size_t kept = static_cast<size_t>(src.end - src.cur);
  if (reader.at_end || kept >= byte_source_carry) return 0;
  unsigned char* start = reader.buf + byte_source_carry - kept;
  std::memmove(start, src.cur, kept);
  for (;;) {
    ssize_t got = read(reader.fd, reader.buf + byte_source_carry, fd_read_block);
    if (got < 0 && errno == EINTR) continue;
    src.cur = start;
    src.end = reader.buf + byte_source_carry + (got > 0 ? got : 0);
    reader.at_end = got <= 0;
    return got > 0 ? static_cast<size_t>(got) : 0;
  }
}

byte_source fd_source(fd_reader& reader, int fd) {
  reader.fd = fd;
  byte_source src;
  src.cur = src.end = reader.buf + byte_source_carry;
  src.fill = fill_from_fd;
  src.ctx = &reader;
  return src;
}

static void write_to_fd(output_sink& sink, const char* data, size_t n) {
  int fd = static_cast<fd_writer*>(sink.ctx)->fd;
  while (n > 0) {
    ssize_t put = write(fd, data, n);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    data += put;
    n -= static_cast<size_t>(put);
  }
}

output_sink fd_sink(fd_writer& writer, int fd) {
  writer.fd = fd;
  output_sink sink;
  sink.buf = writer.buf;
  sink.cap = sizeof writer.buf;
  sink.emit = write_to_fd;
  sink.ctx = &writer;
  return sink;
}

}  // namespace mxcalc
