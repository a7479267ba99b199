/*
 * Runs read_int over a table of texts and a reference reader over the same ones. Success and the
 * unread rest must agree with both, the value with the reference.
 */
#include "solver/int_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "reference_model.h"
#include "solve_driver.h"

using namespace mxcalc;

namespace {

struct int_case {
  std::string text;
  bool ok;
  int32_t value;
  // Checked after failures too: " - 5" leaves "- 5", the space consumed but the sign kept.
  std::string unread;
};

TEST(ReadInt, BehavesAsTheDecimalConversion) {
  const int_case cases[] = {
      {"42]", true, 42, "]"},
      {" \t\n\v\f\r-17 ", true, -17, " "},
      {"+7;", true, 7, ";"},
      {"007x", true, 7, "x"},
      {"-0", true, 0, ""},
      {"1-2", true, 1, "-2"},
      {"2147483647", true, 2147483647, ""},
      {"-2147483648", true, INT32_MIN, ""},
      {"2147483648", true, INT32_MIN, ""},
      {"4294967296", true, 0, ""},
      {"-4294967297", true, -1, ""},
      {"123456789012345678901234567890", true, 1312754386, ""},
      {"", false, 0, ""},
      {"   ", false, 0, ""},
      {" ]", false, 0, "]"},
      {"-", false, 0, "-"},
      {" - 5", false, 0, "- 5"},
      {"+-5", false, 0, "+-5"},
      {"x1", false, 0, "x1"},
      {"\x80", false, 0, "\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    long long ref_value = 0;
    size_t ref_used = 0;
    bool ref_ok = mxcalc_test::reference_read_int(c.text, &ref_value, &ref_used);
    // Ends the whole test on a mismatch, before read_int runs on this text.
    ASSERT_EQ(ref_ok, c.ok);
    // Chunk sizes must not change the result; the look past a sign needs two bytes at once, more
    // than a chunk of 1.
    for (size_t chunk : {size_t{1000}, size_t{1}, size_t{2}}) {
      mxcalc_test::trickle_source in(c.text, chunk);
      int32_t value = 0;
      EXPECT_EQ(read_int(in.src, &value) == 1, c.ok);
      if (c.ok) {
        // The cast wraps modulo 2^32, so 2147483648 compares as INT32_MIN.
        EXPECT_EQ(value, static_cast<int32_t>(ref_value));
      }
      std::string rest;
      for (int b = next_byte(in.src); b != end_of_input; b = next_byte(in.src)) rest += char(b);
      EXPECT_EQ(rest, c.unread);
      EXPECT_EQ(rest, c.text.substr(ref_used));
    }
  }
}

}  // namespace
