// Sixty-four bytes classified at once, one bit a byte (bit i for p[i]): the
// readers' chunk paths work from these bitmaps. Only where AVX2 does it in a
// few instructions: classified eight bytes a word, the chunk read was slower
// than reading value by value (docs/design.md), so the portable row has no
// chunk path.
#pragma once

#include "solver/isa/target.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mxcalc {

struct chunk_classes {
  uint64_t digits = 0, spaces = 0, minus = 0, signs = 0;
};

inline constexpr size_t chunk_bytes = 64;

// The classification of a chunk is kernels().classify_chunk, where the row
// in use has one (kernel_table.h).

#if MXCALC_X86_VARIANTS
// classify_chunk's body, for the chunk read's loops to take in: called out
// of line, the blocks of long numbers read slower.
namespace chunk_detail {

// GCC and Clang vector extensions, and the movemask builtin.
typedef signed char bytes32 __attribute__((vector_size(32)));
typedef char movemask_input __attribute__((vector_size(32)));

MXCALC_AVX2_INLINE uint64_t mask_of(bytes32 lo, bytes32 hi) {
  auto low = static_cast<uint32_t>(__builtin_ia32_pmovmskb256((movemask_input)lo));
  auto high = static_cast<uint32_t>(__builtin_ia32_pmovmskb256((movemask_input)hi));
  return low | (uint64_t{high} << 32);
}

}  // namespace chunk_detail

MXCALC_AVX2_INLINE chunk_classes classify_chunk_inline(const unsigned char* p) {
  using chunk_detail::bytes32;
  using chunk_detail::mask_of;
  bytes32 lo, hi;
  std::memcpy(&lo, p, sizeof lo);
  std::memcpy(&hi, p + 32, sizeof hi);
  chunk_classes c;
  c.digits = mask_of((lo >= '0') & (lo <= '9'), (hi >= '0') & (hi <= '9'));
  c.spaces = mask_of((lo == ' ') | ((lo >= '\t') & (lo <= '\r')),
                     (hi == ' ') | ((hi >= '\t') & (hi <= '\r')));
  c.minus = mask_of(lo == '-', hi == '-');
  c.signs = c.minus | mask_of(lo == '+', hi == '+');
  return c;
}
#endif

}  // namespace mxcalc
