// A constant vector the compiler keeps in a register. GCC 12 makes a
// broadcast constant again from an immediate at each use inside a loop (a
// move and a broadcast from a general register); passed through an empty
// asm statement, its value is hidden, so the one broadcast is hoisted out of
// the loop and the register kept.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "solver/isa/avx512/x86_only.h"

namespace mxcalc {

MXCALC_AVX512_INLINE __m512i kept(__m512i x) {
  asm("" : "+v"(x));
  return x;
}

MXCALC_AVX512_INLINE __m512i kept8(char c) {
  return kept(_mm512_set1_epi8(c));
}
MXCALC_AVX512_INLINE __m512i kept16(int16_t v) {
  return kept(_mm512_set1_epi16(v));
}
MXCALC_AVX512_INLINE __m512i kept32(int32_t v) {
  return kept(_mm512_set1_epi32(v));
}
MXCALC_AVX512_INLINE __m512i kept64(int64_t v) {
  return kept(_mm512_set1_epi64(v));
}

}  // namespace mxcalc
