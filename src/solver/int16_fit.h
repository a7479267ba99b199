// The one test of whether a 32-bit value is a 16-bit signed one: v + 2^15,
// taken modulo 2^32, is below 2^16. Bulk forms of it (a kernel row's
// fits_in_16_bits, the narrowing of definitions) add int16_bias and look at
// the bits above 16.
#pragma once

#include <cstdint>

namespace mxcalc {

inline constexpr uint32_t int16_bias = 0x8000;

// The bits of v above a 16-bit value's, 0 when v fits.
constexpr uint32_t bits_outside_int16(uint32_t v) {
  return (v + int16_bias) >> 16;
}

}  // namespace mxcalc
