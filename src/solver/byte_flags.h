// Eight bytes classified at once: each function gives 0x80 in every byte of
// the word that has the property, 0 elsewhere. Bytes are numbered from the
// lowest, which is the first in memory on a little-endian machine.
#pragma once

#include <bit>
#include <cstdint>

namespace mxcalc {

inline constexpr uint64_t byte_ones = 0x0101010101010101u;
inline constexpr uint64_t byte_high_bits = 0x80 * byte_ones;

// The bytes of x that are not zero. No carry crosses a byte.
inline uint64_t nonzero_bytes(uint64_t x) {
  return (((x & (0x7F * byte_ones)) + 0x7F * byte_ones) | x) & byte_high_bits;
}

inline uint64_t bytes_equal(uint64_t w, unsigned char c) {
  return ~nonzero_bytes(w ^ (c * byte_ones)) & byte_high_bits;
}

// '0' to '9': high nibble 3 and low nibble below 10.
inline uint64_t digit_bytes(uint64_t w) {
  uint64_t high = w & (0xF0 * byte_ones), low = w & (0x0F * byte_ones);
  uint64_t not_digit = (high ^ (0x30 * byte_ones)) | ((low + 6 * byte_ones) & (0x10 * byte_ones));
  return ~nonzero_bytes(not_digit) & byte_high_bits;
}

// Space, and tab to carriage return (0x09 to 0x0D): what the integer read skips.
inline uint64_t space_bytes(uint64_t w) {
  uint64_t low = w & (0x0F * byte_ones);
  uint64_t control = ~nonzero_bytes(w & (0xF0 * byte_ones)) & byte_high_bits;
  uint64_t from_9 = ((low + 7 * byte_ones) & (0x10 * byte_ones)) << 3;
  uint64_t to_13 = ~((low + 2 * byte_ones) << 3) & byte_high_bits;
  return bytes_equal(w, ' ') | (control & from_9 & to_13);
}

// How many bytes of flags have their high bit set. (std::popcount is a
// library call on baseline x86-64, which has no popcnt instruction.)
inline int flagged_bytes(uint64_t flags) {
  return static_cast<int>((((flags >> 7) & byte_ones) * byte_ones) >> 56);
}

// The bytes that are not digits, exact up to the first of them (the later
// ones may be wrong): a byte less '0' has its high bit set when it was below
// '0' (it wrapped) or above '9' (then also when 0x76 is added), and borrows
// and carries run only towards the later bytes.
inline uint64_t first_non_digit_bytes(uint64_t w) {
  uint64_t x = w - 0x30 * byte_ones;
  return (x | (x + 0x76 * byte_ones)) & byte_high_bits;
}

// How many of the bytes, from the first, are digits (0 to 8).
inline int leading_digits(uint64_t w) {
  uint64_t others = first_non_digit_bytes(w);
  return others == 0 ? 8 : std::countr_zero(others) / 8;
}

}  // namespace mxcalc
