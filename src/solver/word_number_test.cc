// The word reads of a number against the digit-by-digit value modulo 2^32,
// at the edges of the 32-bit range, past it, and from one to twenty digits.
#include "solver/word_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

using namespace mxcalc;

namespace {

// The value of text as read_int gives it: digits modulo 2^32, then the sign.
int32_t reference_value(const std::string& text) {
  size_t at = text[0] == '-' || text[0] == '+';
  uint32_t v = 0;
  for (; at < text.size(); ++at) v = v * 10 + static_cast<uint32_t>(text[at] - '0');
  return static_cast<int32_t>(text[0] == '-' ? 0u - v : v);
}

TEST(WordNumber, ReadsEveryLengthExactlyOrHandsItOn) {
  if constexpr (std::endian::native != std::endian::little) {
    GTEST_SKIP() << "the word reads are the little-endian processors' path";
  }
  std::vector<std::string> numbers = {
      "-2147483648",     "2147483647", "+2147483648", "4294967296",       "4294967297",
      "-4294967295",     "0",          "-0",          "0000000000000007", "9999999999999999",
      "1000000000000000"};
  for (int digits = 1; digits <= 20; ++digits) {
    std::string n;
    for (int i = 0; i < digits; ++i) n += static_cast<char>('1' + (i * 7 + digits) % 9);
    numbers.push_back(n);
    numbers.push_back("-" + n);
  }
  for (const std::string& n : numbers) {
    SCOPED_TRACE(n);
    size_t digits = n.size() - (n[0] == '-' || n[0] == '+');
    std::string text = n + std::string(24, ' ');
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    int32_t value = 0;
    int taken = read_number(p, &value);
    if (digits > 16) {
      EXPECT_EQ(taken, -1) << "longer numbers go to the digit-by-digit read";
    } else {
      EXPECT_EQ(taken, static_cast<int>(n.size()));
      EXPECT_EQ(value, reference_value(n));
    }
    value = 0;
    taken = read_short_number(p, &value);
    if (digits > 4) {
      EXPECT_EQ(taken, -1);
    } else {
      EXPECT_EQ(taken, static_cast<int>(n.size()));
      EXPECT_EQ(value, reference_value(n));
    }
  }
  // A sign without its digit stays unread.
  for (const char* lone : {"- 1", "+;", "-]"}) {
    std::string text = std::string(lone) + std::string(24, ' ');
    int32_t value = 7;
    EXPECT_EQ(read_number(reinterpret_cast<const unsigned char*>(text.data()), &value), 0) << lone;
    EXPECT_EQ(read_short_number(reinterpret_cast<const unsigned char*>(text.data()), &value), 0);
    EXPECT_EQ(value, 7);
  }
}

}  // namespace
