#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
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

// Reads what is left of the source, to its end.
std::string rest_of(byte_source& in) {
  std::string rest;
  for (int c = next_byte(in); c != end_of_input; c = next_byte(in)) rest += static_cast<char>(c);
  return rest;
}

TEST(FdSource, ASignAtTheEndOfABlockStaysReadableAfterTheNextRead) {
  struct {
    const char* tail;  // its first byte is the block's last
    int read;
    int32_t value;
    const char* rest;
  } cases[] = {
      {"-5 ", 1, -5, " "},
      {"-x", 0, 0, "-x"},  // the sign is left unread
      {"+", 0, 0, "+"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    int fd = file_with(std::string(fd_read_block - 1, ' ') + c.tail);
    auto reader = std::make_unique<fd_reader>();
    byte_source in = fd_source(*reader, fd);
    int32_t value = 0;
    EXPECT_EQ(read_int(in, &value), c.read);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(rest_of(in), c.rest);
    EXPECT_EQ(next_byte(in), end_of_input) << "the end of input is final";
    EXPECT_EQ(in.error, 0);
    close(fd);
  }
}

TEST(FdSource, ReadsEveryByteOfAManyBlockInput) {
  std::string text;
  for (int i = 0; text.size() < 3 * fd_read_block + 17; ++i) text += static_cast<char>(i * 31);
  int fd = file_with(text);
  auto reader = std::make_unique<fd_reader>();
  byte_source in = fd_source(*reader, fd);
  EXPECT_EQ(rest_of(in), text);
  close(fd);
}

}  // namespace
