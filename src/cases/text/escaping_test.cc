/*
 * Runs terminal_safe over a table of texts, each once with newlines escaped and once with them
 * kept.
 */
#include "cases/text/escaping.h"

#include <gtest/gtest.h>

namespace mxcalc_cases {
namespace {

TEST(TerminalSafe, EscapesEveryControlCharacterAndKeepsTheRest) {
  // A literal is split after \x9b where a digit follows, which the hex escape would otherwise take
  // in. The text with a NUL gives its length, 8, or it would end at the NUL.
  struct {
    std::string text, safe, safe_lines;
  } cases[] = {
      {"plain ./solver", "plain ./solver", "plain ./solver"},
      {"\x1b[2J\x1b]52;c;eA==\x07", "\\e[2J\\e]52;c;eA==\\x07", "\\e[2J\\e]52;c;eA==\\x07"},
      {"a\nb\tc\rd", "a\\nb\\tc\\rd", "a\nb\\tc\\rd"},
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f", "nul\\x00del\\x7f"},
      // U+009B (CSI) in UTF-8 and alone; other UTF-8 stays.
      {"\xc2\x9b"
       "31m \x9b"
       "1m \xc3\xa9\xc2\xa0",
       "\\xc2\\x9b31m \\x9b1m \xc3\xa9\xc2\xa0", "\\xc2\\x9b31m \\x9b1m \xc3\xa9\xc2\xa0"},
      {"\xc2", "\xc2", "\xc2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(terminal_safe(c.text), c.safe) << c.text;
    EXPECT_EQ(terminal_safe(c.text, true), c.safe_lines) << c.text;
  }
}

}  // namespace
}  // namespace mxcalc_cases
