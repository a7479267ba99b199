// Byte source and output sink over POSIX file descriptors: the program binds
// them to its standard streams; everything else sees only the seams.
#pragma once

#include "io/byte_source.h"
#include "io/output_sink.h"

namespace mxcalc {

// Reads in blocks of this size: larger blocks were slower from the page cache.
inline constexpr size_t fd_read_block = 128 * 1024;

struct fd_reader {
  int fd = 0;
  bool at_end = false;  // end of input is final, as on a terminal after Ctrl-D
  unsigned char buf[byte_source_carry + fd_read_block];
};

// A source that reads fd through reader, which must outlive it.
byte_source fd_source(fd_reader& reader, int fd);

struct fd_writer {
  int fd = 1;
  char buf[128 * 1024];
};

// A sink that writes to fd through writer, which must outlive it. Write errors
// end the writing silently.
output_sink fd_sink(fd_writer& writer, int fd);

}  // namespace mxcalc
