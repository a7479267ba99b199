// The avx2 rows' narrowing of 32-bit values to 16 bits: sixteen values a
// step, each cut to its low 16 bits, which packus then takes exactly, and
// one test for all of them at the end.
#include "solver/isa/avx2/x86_only.h"
#if MXCALC_X86_VARIANTS  // else an empty file: an Apple build's other slice

#include <immintrin.h>

#include "solver/int16_fit.h"

namespace mxcalc {

MXCALC_AVX2_TARGET bool narrow_values_avx2(const int32_t* from, int64_t count, int16_t* to) {
  const __m256i bias = _mm256_set1_epi32(int16_bias), low = _mm256_set1_epi32(0xFFFF);
  __m256i outside = _mm256_setzero_si256();  // over all values, biased
  int64_t i = 0;
  for (; count - i >= 16; i += 16) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
    __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + 8));
    outside = _mm256_or_si256(outside, _mm256_add_epi32(x, bias));
    outside = _mm256_or_si256(outside, _mm256_add_epi32(y, bias));
    // packus works within each 128-bit half: x's halves, then y's, in order
    // again after the 64-bit lanes' permute.
    __m256i packed = _mm256_packus_epi32(_mm256_and_si256(x, low), _mm256_and_si256(y, low));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_permute4x64_epi64(packed, 0xD8));
  }
  bool fits = _mm256_testz_si256(outside, _mm256_set1_epi32(static_cast<int32_t>(0xFFFF0000u)));
  return narrow_values_portable(from + i, count - i, to + i) && fits;
}

}  // namespace mxcalc

#endif  // MXCALC_X86_VARIANTS
