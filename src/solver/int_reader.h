// The decimal integer read of the definitions, as the "%d" conversion reads:
// white space of every kind first, then an optional sign and the digits.
#pragma once

#include <cstdint>

#include "io/byte_source.h"

namespace mxcalc {

// " \t\n\v\f\r": what the integer read skips.
inline bool is_c_space(int c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}
inline bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

// Returns 1 and sets *value, or 0 when no digit follows the white space and
// the optional sign. The white space is consumed either way; the byte that
// stopped the read stays unread, and so does a sign with no digit after it.
// A value beyond 32 bits is reduced modulo 2^32.
int read_int(byte_source& in, int32_t* value);

}  // namespace mxcalc
