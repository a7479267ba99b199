/*
 * Builds the chunk classifier and a bit count as AVX2 functions, to be called only on a processor
 * that has AVX2.
 */
#include "solver/chunk_classes.h"
#include "solver/isa/target.h"

#include "solver/isa/variants.h"

namespace mxcalc {

#if MXCALC_X86_VARIANTS

MXCALC_AVX2_TARGET chunk_classes classify_chunk_avx2(const unsigned char* p) {
  return classify_chunk_inline(p);
}

MXCALC_AVX2_TARGET int chunk_bit_count_avx2(uint64_t x) {
  return __builtin_popcountll(x);
}

#endif

}  // namespace mxcalc
