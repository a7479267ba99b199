#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "io/fd_io.h"
#include "solver/int_reader.h"

using namespace mxcalc;

namespace {

TEST(OutputSink, KeepsOrderAcrossFlushesAndLargeWrites) {
  string_sink out;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    std::string piece = std::to_string(i) + (i % 7 ? " " : std::string(5000, 'x'));
    sink_write(out.sink, piece);
    sink_put(out.sink, ';');
    expected += piece + ";";
  }
  EXPECT_EQ(out.str(), expected);
}

// A temporary file as standard input would be: block reads of full size.
int file_with(const std::string& text) {
  char name[] = "/tmp/mxcalc-io-XXXXXX";
  int fd = mkstemp(name);
  unlink(name);
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  lseek(fd, 0, SEEK_SET);
  return fd;
}

TEST(FdSource, ASignAtTheEndOfABlockStaysReadableAfterTheNextRead) {
  for (const char* tail : {"-5 ", "-x", "+"}) {
    SCOPED_TRACE(tail);
    std::string text = std::string(fd_read_block - 1, ' ') + tail;
    int fd = file_with(text);
    auto* reader = new fd_reader;
    byte_source in = fd_source(*reader, fd);
    int32_t value = 0;
    if (tail[1] == '5') {
      EXPECT_EQ(read_int(in, &value), 1);
      EXPECT_EQ(value, -5);
      EXPECT_EQ(next_byte(in), ' ');
    } else {
      EXPECT_EQ(read_int(in, &value), 0);
      EXPECT_EQ(next_byte(in), tail[0]) << "the sign is left unread";
      if (tail[1]) {
        EXPECT_EQ(next_byte(in), 'x');
      }
    }
    EXPECT_EQ(next_byte(in), end_of_input);
    EXPECT_EQ(next_byte(in), end_of_input) << "the end of input is final";
    delete reader;
    close(fd);
  }
}

TEST(FdSource, ReadsEveryByteOfAManyBlockInput) {
  std::string text;
  for (int i = 0; text.size() < 3 * fd_read_block + 17; ++i) text += static_cast<char>(i * 31);
  int fd = file_with(text);
  auto* reader = new fd_reader;
  byte_source in = fd_source(*reader, fd);
  std::string got;
  for (int c = next_byte(in); c != end_of_input; c = next_byte(in)) got += static_cast<char>(c);
  EXPECT_EQ(got, text);
  delete reader;
  close(fd);
}

}  // namespace
