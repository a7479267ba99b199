/*
 * Tests the sinks and the fd source against inputs built to cross their block boundaries. The sink
 * tests build the expected text beside the writes and compare the two at the end, one of them also
 * recording the size of each write. The source tests put text in a temporary file, read it through
 * a real descriptor and check what comes out, including what a failed integer read leaves behind.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "io/fd_io.h"
#include "solver/int_reader.h"

using namespace mxcalc;

namespace {

TEST(OutputSink, KeepsOrderAcrossFlushesAndLargeWrites) {
  string_sink out;
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    // Every seventh piece is over 5000 bytes, more than the string sink's 4096-byte buffer, so
    // buffered and direct writes alternate.
    std::string piece = std::to_string(i) + (i % 7 ? " " : std::string(5000, 'x'));
    sink_write(out.sink, piece);
    sink_put(out.sink, ';');
    expected += piece + ";";
  }
  EXPECT_EQ(out.str(), expected);
}

// A sink with a block size hands on whole blocks only, until the last flush,
// whatever mix of puts, reserves and small and large writes fills it.
TEST(OutputSink, HandsOnWholeBlocksUntilTheLastFlush) {
  struct recorder {
    std::string bytes;
    std::vector<size_t> writes;
  };
  for (size_t block : {size_t{8}, size_t{100}, size_t{4096}}) {
    SCOPED_TRACE(block);
    recorder r;
    std::vector<char> buf(block + output_sink_min_cap);
    output_sink sink;
    sink.buf = buf.data();
    sink.cap = buf.size();
    sink.block = block;
    sink.ctx = &r;
    // The lambda captures nothing, so it converts to the plain function pointer that emit is; the
    // recorder comes in through ctx.
    sink.emit = [](output_sink& s, const char* data, size_t n) {
      auto* rec = static_cast<recorder*>(s.ctx);
      rec->bytes.append(data, n);
      rec->writes.push_back(n);
      return 0;
    };
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
      std::string piece = std::to_string(i * 7919);
      if (i % 3 == 0) {
        char* at = sink_reserve(sink, output_sink_min_cap);
        std::memcpy(at, piece.data(), piece.size());
        sink_commit(sink, at + piece.size());
      } else if (i % 3 == 1) {
        // With block 100, i = 1 and i = 151 write over 300 bytes at once, more than the 164-byte
        // buffer holds.
        sink_write(sink, i % 50 == 1 ? std::string(3 * block + 5, 'x') + piece : piece);
        if (i % 50 == 1) expected += std::string(3 * block + 5, 'x');
      } else {
        for (char ch : piece) sink_put(sink, ch);
      }
      expected += piece;
    }
    sink_flush(sink);
    EXPECT_EQ(r.bytes, expected);
    ASSERT_FALSE(r.writes.empty());
    // The last write is left out, since the final flush hands on whatever remains.
    for (size_t w = 0; w + 1 < r.writes.size(); ++w) ASSERT_EQ(r.writes[w], block) << "write " << w;
    EXPECT_LE(r.writes.back(), block + output_sink_min_cap);
  }
}

// A temporary file as standard input would be: block reads of full size.
int file_with(const std::string& text) {
  char name[] = "/tmp/mxcalc-io-XXXXXX";
  int fd = mkstemp(name);
  // The file loses its name but lives until fd is closed, so no test has to remove it.
  unlink(name);
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // The write left the offset at the end, where a read would find nothing.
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
    // One space less than a block puts the sign in the first read and what follows it in the
    // second, so the reader has to hold the sign across a refill.
    int fd = file_with(std::string(fd_read_block - 1, ' ') + c.tail);
    // The reader holds a buffer of more than 128 KiB, so it goes on the heap rather than the
    // stack.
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
  // Since 31 is odd, the bytes run through all 256 values, among them 0xFF, which must not be
  // taken for end_of_input. The 17 bytes past three blocks make the last read with data a short
  // one.
  for (int i = 0; text.size() < 3 * fd_read_block + 17; ++i) text += static_cast<char>(i * 31);
  int fd = file_with(text);
  auto reader = std::make_unique<fd_reader>();
  byte_source in = fd_source(*reader, fd);
  EXPECT_EQ(rest_of(in), text);
  close(fd);
}

}  // namespace
