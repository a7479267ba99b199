// Sixty-four bytes classified at once, one bit a byte (bit i for p[i]): the
// readers' chunk paths work from these bitmaps. Only where AVX2 does it in a
// few instructions, chosen at run time: classified eight bytes a word, the
// chunk read was slower than reading value by value (0.39 against 0.43 GB/s
// on small values, 0.44 against 0.84 on full-range ones), so elsewhere, and
// under MXCALC_PORTABLE, there is no chunk path.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mxcalc {

struct chunk_classes {
  uint64_t digits = 0, spaces = 0, minus = 0, signs = 0;
};

inline constexpr size_t chunk_bytes = 64;

// Whether classify_chunk and the chunk read may be called on this machine
// (AVX2, BMI1, BMI2 and popcnt).
bool chunk_classes_available();

// REQUIRES: chunk_classes_available(), and chunk_bytes readable at p.
chunk_classes classify_chunk(const unsigned char* p);

// The set bits of x (std::popcount is a library call on baseline x86-64).
// REQUIRES: chunk_classes_available().
int chunk_bit_count(uint64_t x);

}  // namespace mxcalc
