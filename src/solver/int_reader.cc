#include "solver/int_reader.h"

namespace mxcalc {

// Looks at the byte after the sign at in.cur without consuming the sign.
static bool digit_after_sign(byte_source& in) {
  return ensure_available(in, 2) && is_digit(in.cur[1]);
}

int read_int(byte_source& in, int32_t* value) {
  int c = peek_byte(in);
  while (is_c_space(c)) {
    ++in.cur;
    c = peek_byte(in);
  }
  bool negative = false;
  if (c == '+' || c == '-') {
    if (!digit_after_sign(in)) return 0;
    negative = c == '-';
    ++in.cur;
    c = *in.cur;
  } else if (!is_digit(c)) {
    return 0;
  }
  uint32_t magnitude = 0;  // wraps modulo 2^32, as the arithmetic does
  while (is_digit(c)) {
    magnitude = magnitude * 10u + static_cast<uint32_t>(c - '0');
    ++in.cur;
    c = peek_byte(in);
  }
  *value = static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
  return 1;
}

}  // namespace mxcalc
