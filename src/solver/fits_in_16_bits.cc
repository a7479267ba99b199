// The portable 16-bit fit test; the avx2 rows have their own.
#include "solver/isa/variants.h"

namespace mxcalc {

namespace {

// A value of 16 bits, v + 2^15 taken mod 2^32, is below 2^16.
constexpr uint32_t short_bias = 0x8000;

}  // namespace

bool fits_in_16_bits_portable(const uint32_t* v, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if ((v[i] + short_bias) >> 16 != 0) return false;
  }
  return true;
}

}  // namespace mxcalc
