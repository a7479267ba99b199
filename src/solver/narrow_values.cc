#include "solver/narrow_values.h"

#include "solver/int16_fit.h"
#include "solver/isa/variants.h"
#include "solver/kernel_table.h"

#include <algorithm>
#include <cstring>

namespace mxcalc {

namespace {

// Values go through a block of this many, copied out of the buffer before
// their new form is written over it.
constexpr int64_t block_values = 1024;

}  // namespace

// Front to back: block i's 16-bit values land at or before its 32-bit ones,
// over values already copied out.
void narrow_in_place(void* buf, int64_t count) {
  auto* bytes = static_cast<unsigned char*>(buf);
  int32_t wide[block_values];
  int16_t narrow[block_values];
  for (int64_t from = 0; from < count; from += block_values) {
    int64_t n = std::min(block_values, count - from);
    std::memcpy(wide, bytes + from * 4, static_cast<size_t>(n) * 4);
    narrow_values(wide, n, narrow);
    std::memcpy(bytes + from * 2, narrow, static_cast<size_t>(n) * 2);
  }
}

bool narrow_values(const int32_t* from, int64_t count, int16_t* to) {
  return kernels().narrow_values(from, count, to);
}

bool narrow_values_portable(const int32_t* from, int64_t count, int16_t* to) {
  uint32_t outside = 0;  // over all values
  for (int64_t i = 0; i < count; ++i) {
    outside |= bits_outside_int16(static_cast<uint32_t>(from[i]));
    to[i] = static_cast<int16_t>(from[i]);
  }
  return outside == 0;
}

// Back to front: block i's 32-bit values cover only 16-bit ones of its own
// or of later blocks, all copied out by then.
void widen_in_place(void* buf, int64_t count) {
  auto* bytes = static_cast<unsigned char*>(buf);
  int16_t narrow[block_values];
  int32_t wide[block_values];
  for (int64_t end = count; end > 0;) {
    int64_t n = std::min(block_values, end);
    int64_t from = end - n;
    std::memcpy(narrow, bytes + from * 2, static_cast<size_t>(n) * 2);
    for (int64_t i = 0; i < n; ++i) wide[i] = narrow[i];
    std::memcpy(bytes + from * 4, wide, static_cast<size_t>(n) * 4);
    end = from;
  }
}

}  // namespace mxcalc
