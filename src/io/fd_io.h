// Byte source and output sink over POSIX file descriptors: the program binds
// them to its standard streams; everything else sees only the seams.
#pragma once

#include "io/byte_source.h"
#include "io/fd_calls.h"
#include "io/output_sink.h"

namespace mxcalc {

// Reads in blocks of this size: larger ones were slower from the page cache
// (docs/design.md).
inline constexpr size_t fd_read_block = size_t{128} * 1024;

struct fd_reader {
  int fd = 0;
  const fd_calls* sys = nullptr;
  bool at_end = false;  // end of input is final, as on a terminal after Ctrl-D
  unsigned char buf[byte_source_carry + fd_read_block];
};

// A source that reads fd through reader, which must outlive it. A read that
// fails for any reason but EINTR or EAGAIN (which waits) ends the input and
// sets the source's error.
byte_source fd_source(fd_reader& reader, int fd, const fd_calls& sys = system_fd_calls());

// A file is written in whole blocks of this size until the last write: off
// page alignment, every write costs the file system more.
inline constexpr size_t fd_write_block = size_t{128} * 1024;

struct fd_writer {
  int fd = 1;
  const fd_calls* sys = nullptr;
  char buf[fd_write_block + output_sink_min_cap];
};

// A sink that writes to fd through writer, which must outlive it. EINTR is
// retried and EAGAIN waits; any other failure sets the sink's error.
output_sink fd_sink(fd_writer& writer, int fd, const fd_calls& sys = system_fd_calls());

}  // namespace mxcalc
