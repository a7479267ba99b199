// The readers' fast paths look at many bytes at once and fall back to the
// careful read near the end of a window. These tests put every tricky token at
// every offset around a window's end, in windows wide enough for the fast
// paths, and at the real block edge of a regular file.
#include <gtest/gtest.h>

#include <unistd.h>
#include "kernel_rows.h"

#include <memory>
#include <string>
#include <vector>

#include "io/fd_io.h"
#include "run_binary.h"
#include "solve_driver.h"

using namespace mxcalc;
using namespace mxcalc_test;

namespace {

struct BlockEdges : mxcalc_test::KernelRowTest {};
MXCALC_ON_EVERY_KERNEL_ROW(BlockEdges);

// Signs, long and wrapping numbers, row ends, CR, operators; valid and not,
// in first definitions, in later definitions of a known name, and in the
// expression.
// Numbers of 8, 9, 15, 16, 17 and 150 digits: the fast read takes up to 16.
const std::string long_numbers = "A=[99999999 -123456789 +999999999999999 9999999999999999 -" +
                                 std::string("12345678901234567") + " " + std::string(150, '7') +
                                 "; 1 2 3 4 5 6]\n\nA-A+A\n";

// Rows long enough for the 64-byte chunk read, with every kind of token deep
// inside them: white space of each kind, "1-2" (two values), signs, 8 to 17
// digits; then the same with a sign without a digit, and with a stray byte.
std::string long_row(const std::string& middle) {
  std::string row;
  for (int i = 0; i < 12; ++i) {
    row += std::to_string(i * 37 - 200);
    row += i % 3 ? " " : "\t";
  }
  row += middle;
  for (int i = 0; i < 12; ++i) {
    row += i % 4 ? " +" : "\n-";
    row += std::to_string(i * 1234567);
  }
  return row;
}
const std::string long_rows =
    "A=[" + long_row("1-2 12345678 -123456789 9999999999999999 12345678901234567\r\v\f") + "; " +
    long_row("3+4 87654321 -987654321 1111111111111111 -98765432109876543    ") + "]\nA=[" +
    long_row("1-2 5 6 7 8 9") + ";" + long_row("1 2 3 4 5 6 7") + "]\n\nA-A+A\n";
const std::string long_row_with_a_bare_sign = "A=[" + long_row("1 - 2 3 4 5") + "]\n\nA\n";
const std::string long_row_with_a_stray_byte = "A=[" + long_row("1 2 x 4 5 6") + "]\n\nA\n";

const std::string tricky_inputs[] = {
    long_numbers,
    long_rows,
    long_row_with_a_bare_sign,
    long_row_with_a_stray_byte,
    "A=[-5 +7 -2147483648 4294967297; 1\r 2 -0 12345678901234567890]\n\nA+A-A\n",
    "A=[1 22 333 4444 55555 666666 7777777 88888888 999999999 1000000000 -1]\n\nA-A\n",
    "A=[1 -]\n\nA\n",
    "A=[1 2; 3 +]\n\nA\n",
    "A=[1 2; 3 4]\r\n\nA\n",
    "A=[1 2;3 4]\nA=[-9 +8; 7 12345678901]\nA=[1 2 ; 3 4 ;5 6]\nB=[2;3]\n\nA*B\n",
    "A=[1 2;3 4]\nA=[-9 +8; 7 -]\n\nA\n",
    "A=[1 2;3 4]\nA=[5 6; 7 8]\r\n\nA\n",
    "A=[7 -8; 9 10]\nB=[1 0; 0 1]\n\n A * B\t-  A\n+B*B *A\n\n",
    "A=[7 -8; 9 10]\nB=[1 0; 0 1]\n\nA * B -\r A\n",
    "A=[7 -8; 9 10]\nB=[1 0; 0 1]\n\nA * B - A +\n",
};

// Windows of 16 to 64 bytes reach the value-by-value fast path; the wider
// ones the chunk read, which needs 80.
std::vector<size_t> window_widths() {
  std::vector<size_t> widths;
  for (size_t width = 16; width <= 64; ++width) widths.push_back(width);
  for (size_t width : {79, 80, 81, 96, 127, 128, 200}) widths.push_back(width);
  return widths;
}

TEST_P(BlockEdges, EveryTokenAtEveryOffsetOfNarrowAndWideWindows) {
  for (const std::string& input : tricky_inputs) {
    SCOPED_TRACE(input);
    const run_result expected = reference_solve(input);
    ASSERT_EQ(run_solve(input), expected);
    for (size_t width : window_widths()) {
      for (size_t first = 1; first <= width; ++first) {
        run_result got = run_solve_chunked(input, width, first);
        ASSERT_EQ(got, expected) << "windows of " << width << ", the first " << first;
      }
    }
  }
}

// A regular file fills whole blocks, so the block edge is where the test puts
// it. The padding is white space where the grammar allows it.
TEST_P(BlockEdges, TokensAcrossTheEdgeOfAFileBlock) {
  struct {
    const char* head;
    const char* tail;
  } cases[] = {
      {"A=[1 2;", "-2147483648 12345678901; +3 4]\nA=[5 6; 7 8]\n\nA+A\n"},
      {"A=[1 2;", "3 -]\n\nA\n"},
      {"A=[1 2; 3 4]\nA=[", "-9 +8; 7 12345678901]\n\nA-A*A\n"},
      {"A=[1 2; 3 4]\n\nA", "*A-A+A\n"},
      {"A=[1 2; 3 4]\n\nA", "\r+A\n"},
  };
  for (const auto& c : cases) {
    for (long shift = -20; shift <= 20; ++shift) {
      std::string head = c.head;
      std::string input = head + std::string(fd_read_block + shift - head.size(), ' ') + c.tail;
      SCOPED_TRACE(std::string(c.tail) + " at the edge " + std::to_string(shift));
      int fd = temp_input_file();
      ASSERT_EQ(write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
      lseek(fd, 0, SEEK_SET);
      auto reader = std::make_unique<fd_reader>();
      byte_source in = fd_source(*reader, fd);
      string_sink out, err;
      int status = solve(in, out.sink, err.sink);
      close(fd);
      ASSERT_EQ((run_result{status, out.str(), err.str()}), run_solve(input));
    }
  }
}

}  // namespace
