// The portable 16-bit fit test; the avx2 rows have their own.
#include "solver/int16_fit.h"
#include "solver/isa/variants.h"

namespace mxcalc {

bool fits_in_16_bits_portable(const uint32_t* v, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (bits_outside_int16(v[i]) != 0) return false;
  }
  return true;
}

}  // namespace mxcalc
