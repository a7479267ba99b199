// Where a program's output differs from the reference, in a few words.
#include "cases/check/difference.h"

#include <gtest/gtest.h>

#include <string>

#include "cases/text/escaping.h"

using namespace mxcalc_cases;

namespace {

// The rows cover an element, a shape and the empty matrix, then texts equal as matrices but not as
// bytes, a line end that is no matrix, and an empty text on either side.
TEST(Difference, SaysWhereAResultDiffers) {
  struct {
    std::string expected, got, message;
  } cases[] = {
      {"[1 2; 3 500]\n", "[1 2; 3 501]\n", "row 2, column 2: expected 500, got 501"},
      {"[1 2 3; 4 5 6]\n", "[1 2; 3 4; 5 6]\n", "expected 2x3, got 3x2"},
      {"[]\n", "[0]\n", "expected 0x0, got 1x1"},
      {"[1]\n", std::string("[1\0\xff]\n", 6), "row 1, column 1: expected 1, got 1\\0\\xff"},
      {"[1 2]\n", "[1  2]\n", "byte 4: expected \"[1 2]\\n\", got \"[1  2]\\n\""},
      {"[1]\n", "[1]\r\n", "byte 4: expected \"[1]\\n\", got \"[1]\\r\\n\""},
      {"[1]\n", "", "expected \"[1]\\n\", got nothing"},
      {"", "Error\n", "expected nothing, got \"Error\\n\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(describe_difference(c.expected, c.got), c.message);
  }
  // The length is passed because the text holds a zero byte, which would otherwise end it after
  // two characters.
  EXPECT_EQ(escaped(std::string("a\r\0\x80\\", 5)), "a\\r\\0\\x80\\\\");
  std::string long_text(5000, '7');
  // The texts part at byte 5001, so each excerpt holds that byte and the 12 before it.
  EXPECT_LT(describe_difference(long_text + "1", long_text + "2").size(), 120u)
      << "a short excerpt";
}

}  // namespace
