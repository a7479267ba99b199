// Huge and hostile input through the real binary: each ends with the result or
// the message and status it should, and memory follows the matrices involved,
// not the length of the text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "reference_model.h"
#include "run_binary.h"

using namespace mxcalc_test;

namespace {

std::string repeat(const std::string& piece, size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (size_t i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(HostileInput, ADefinitionOfTwentyMillionValues) {
  const size_t n = 20000000;
  std::string row = repeat("7 ", n);
  // Without the trailing blank the same row serves as input and as expected output, where a single
  // blank separates values and none stands before the bracket.
  row.pop_back();
  process_result r = run_binary(binary_path(), {"mxcalc"}, "A=[" + row + "]\n\nA-A+A\n");
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing two texts of about 40 MB each.
  EXPECT_TRUE(streams(r) == solved("[" + row + "]\n")) << "output of " << r.out.size() << " bytes";
}

// Writes head, then piece times times, then tail, into a temporary file.
int input_file(const std::string& head, const std::string& piece, size_t times,
               const std::string& tail) {
  int fd = temp_input_file();
  const std::string block = repeat(piece, 65536);
  auto put = [fd](const std::string& text) {
    EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  };
  put(head);
  for (size_t done = 0; done < times; done += 65536) {
    // The last block may be short: 2500000 pieces make 38 blocks of 65536 and a rest of 9632.
    put(times - done >= 65536 ? block : repeat(piece, times - done));
  }
  put(tail);
  return fd;
}

// Peak memory of a run on a file: the input is streamed, never held.
constexpr long streamed_rss_kb = 32L * 1024;

TEST(HostileInput, AnOpenBracketAndAHundredMegabytesOfWhiteSpace) {
  // The piece is 10 bytes, so this is 100 MB of white space after a bracket that never closes.
  int fd = input_file("A=[", " \n\t\r\v\f  \n\n", 10000000, "");
  process_result r = run_binary_on_file(binary_path(), {"mxcalc"}, fd);
  close(fd);
  EXPECT_EQ(streams(r), invalid);
  if (!sanitized_build() && !emulated_build()) {
    EXPECT_LT(r.peak_rss_kb, streamed_rss_kb) << "100 MB of input";
  }
}

TEST(HostileInput, AnExpressionOfTenMillionTerms) {
  // Each piece ends in '+', so the tail A supplies the last operand. The result is [-19999999
  // -17499998], which fits 32 bits without wrapping.
  int fd = input_file("A=[1 2]\nB=[2 1; 1 2]\n\n", "A*B+A-A*B*B+", 2500000, "A\n");
  process_result r = run_binary_on_file(binary_path(), {"mxcalc"}, fd);
  close(fd);
  // Each group: A*B + A - A*B*B = [4 5] + [1 2] - [13 14] = [-8 -7]; then + A.
  EXPECT_EQ(streams(r), solved("[" + std::to_string(-8LL * 2500000 + 1) + " " +
                               std::to_string(-7LL * 2500000 + 2) + "]\n"));
  if (!sanitized_build() && !emulated_build()) {
    EXPECT_LT(r.peak_rss_kb, streamed_rss_kb) << "30 MB of expression";
  }
}

TEST(HostileInput, NulAndHighBytesAtEveryPlaceOfTheGrammar) {
  const std::string valid = "A=[1 2; 3 4]\nB=[5 6; 7 8]\n\nA*B+A\n";
  // Shows that the base text is valid, so a rejection below comes from the inserted byte alone.
  ASSERT_EQ(reference_solve(valid).status, 0);
  for (char bad : {'\0', '\x80', '\xa0', '\xff'}) {
    // The bound is inclusive: the last round puts the byte after the final newline, where trailing
    // text must be rejected too.
    for (size_t at = 0; at <= valid.size(); ++at) {
      std::string input = valid;
      input.insert(at, 1, bad);
      SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(bad)) + " at " +
                   std::to_string(at));
      process_result r = run_binary(binary_path(), {"mxcalc"}, input);
      EXPECT_EQ(streams(r), invalid);
    }
  }
}

TEST(HostileInput, AfterAFailureNothingMoreIsRead) {
  // The heads fail in different places: a lowercase name in a definition, an operand that was
  // never defined, and a 1 x 2 matrix added to a 1 x 1 one.
  for (const char* head : {"a=[1]\n", "A=[1]\n\nA+B", "A=[1 2]\nB=[1]\n\nA+B\n"}) {
    SCOPED_TRACE(head);
    int fd = input_file(head, "A=[1 2 3]\n", 1000000, "");  // 10 MB more
    process_result r = run_binary_on_file(binary_path(), {"mxcalc"}, fd);
    close(fd);
    EXPECT_EQ(streams(r), invalid);
    EXPECT_LE(r.stdin_offset, 128 * 1024) << "one block at most";
  }
}

TEST(HostileInput, InputThatStopsHalfWay) {
  // The text that ends after a definition's newline still lacks the empty line that closes the
  // definitions; those ending in an operator lack its right operand.
  for (const char* input :
       {"A", "A=", "A=[", "A=[12", "A=[1 2", "A=[1 2;", "A=[1 2; 3", "A=[1 2; 3 4", "A=[1 2; 3 4]",
        "A=[1 2; 3 4]\n", "A=[1]\n\n", "A=[1]\n\nA+", "A=[1]\n\nA*", "A=[1]\n\nA-"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(input)));
    process_result r = run_binary(binary_path(), {"mxcalc"}, input);
    EXPECT_EQ(streams(r), invalid);
  }
}

}  // namespace
