// Numbers read a word at a time: a number of at most sixteen digits from two
// 8-byte loads, with no loop over its digits, and the short ones (up to four
// digits) digit by digit, which is quicker where their lengths vary little.
// Each keeps in step with read_int (int_reader.h), reducing modulo 2^32.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "solver/byte_flags.h"
#include "solver/int_reader.h"

namespace mxcalc {

// The value of the first len (1 to 8) digits of word, first byte lowest. Each
// multiply joins neighbours, the first digit of a pair being the more
// significant: 2561 = 10 * 2^8 + 1, 6553601 = 100 * 2^16 + 1 and
// 42949672960001 = 10000 * 2^32 + 1.
inline uint32_t digits_value(uint64_t word, int len) {
  uint64_t v = (word & 0x0F0F0F0F0F0F0F0Fu) << (8 * (8 - len));  // zero bytes lead
  v = ((v * 2561) >> 8) & 0x00FF00FF00FF00FFu;                   // pairs
  v = ((v * 6553601) >> 16) & 0x0000FFFF0000FFFFu;               // fours
  return static_cast<uint32_t>((v * 42949672960001u) >> 32);     // eight
}

constexpr uint64_t powers_of_ten[9] = {1,      10,      100,      1000,     10000,
                                       100000, 1000000, 10000000, 100000000};

// The bytes read_number looks at: a sign, sixteen digits and the byte after.
constexpr size_t number_bytes = 18;

inline uint64_t load_word(const unsigned char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The value of the len (1 to 16) digits at d, reduced to 32 bits: below
// 10^16 it fits in 64, so it wraps exactly as the digit-by-digit read does
// (10^16 is not 0 modulo 2^32: longer numbers take that read). Reads 16
// bytes at d when len > 8, else 8.
[[gnu::always_inline]] inline uint32_t digits_at(const unsigned char* d, int len) {
  uint64_t value = digits_value(load_word(d), std::min(len, 8));
  if (len > 8) value = value * powers_of_ten[len - 8] + digits_value(load_word(d + 8), len - 8);
  return static_cast<uint32_t>(value);
}

// magnitude, negated modulo 2^32 when negative (0 or 1), without a branch.
inline int32_t with_sign(uint32_t magnitude, uint32_t negative) {
  return static_cast<int32_t>((magnitude ^ (0u - negative)) + negative);
}

// The bytes read_short_number looks at: a sign, five digits.
constexpr size_t short_number_bytes = 6;
// The most bytes a short number takes: a sign and four digits. A longer one
// tells the row's loop to take the word read first.
constexpr int short_number_longest = 5;

// Reads a number of one to four digits at p digit by digit: quicker than the
// word read for the short numbers of most matrices, whose lengths vary
// little. Returns the bytes taken, 0 when no digit follows (a sign stays
// unread), -1 for a longer number. Needs short_number_bytes readable at p.
inline int read_short_number(const unsigned char* p, int32_t* value) {
  uint32_t negative = *p == '-';
  uint32_t signed_ = negative | (*p == '+');
  const unsigned char* d = p + signed_;
  uint32_t magnitude = d[0] - '0';
  if (magnitude > 9) return 0;
  int len = 1;
  for (; len < 5; ++len) {
    uint32_t digit = d[len] - '0';
    if (digit > 9) break;
    magnitude = magnitude * 10 + digit;
  }
  if (len == 5) return -1;
  *value = with_sign(magnitude, negative);
  return static_cast<int>(signed_) + len;
}

// read_number for numbers of sixteen bytes or more, sign included: the sign
// first, then up to sixteen digits after it.
inline int read_long_number(const unsigned char* p, int32_t* value) {
  uint32_t negative = *p == '-';
  uint32_t signed_ = negative | (*p == '+');
  const unsigned char* d = p + signed_;
  int len = leading_digits(load_word(d));
  if (len == 0) return 0;
  if (len == 8) {
    len += leading_digits(load_word(d + 8));
    if (len == 16 && is_digit(d[16])) return -1;
  }
  *value = with_sign(digits_at(d, len), negative);
  return static_cast<int>(signed_) + len;
}

// Reads one number of at most 16 digits at p from two 8-byte loads, with no
// loop over its digits; needs number_bytes readable at p, so that the byte
// that ends the number is seen too. Returns the bytes taken: 0 when no digit
// follows (a sign stays unread), -1 for a longer number. Where the number
// ends is found in the words at p itself, a sign taken for a digit, so that
// the next number's place waits on one load and a few operations, not on the
// sign and then a load after it. Keeps in step with read_int; the
// equivalence tests are
// Definitions.* in solve_test.cc and BlockEdges.* against the reference model.
[[gnu::always_inline]] inline int read_number(const unsigned char* p, int32_t* value) {
  uint64_t head = load_word(p);
  uint32_t first = static_cast<uint32_t>(head & 0xFF);
  uint32_t negative = first == '-';
  uint32_t signed_ = negative | (first == '+');
  // A sign becomes ';' or '=' here: no borrow into the next byte, and its
  // own flag is cleared.
  uint64_t others =
      first_non_digit_bytes(head | (0x30u & (0u - signed_))) & ~uint64_t{signed_ << 7};
  int end = 8;
  if (others != 0) {
    end = std::countr_zero(others) / 8;
  } else {
    uint64_t later = first_non_digit_bytes(load_word(p + 8));
    if (later == 0) return read_long_number(p, value);
    end += std::countr_zero(later) / 8;
  }
  int len = end - static_cast<int>(signed_);
  if (len == 0) return 0;
  *value = with_sign(digits_at(p + signed_, len), negative);
  return end;
}

}  // namespace mxcalc
