// The avx2 rows' chunk classification (chunk_classes.h).
#include "solver/isa/avx2/x86_only.h"
#if MXCALC_X86_VARIANTS  // else an empty file: an Apple build's other slice

#include "solver/chunk_classes.h"

namespace mxcalc {

MXCALC_AVX2_TARGET chunk_classes classify_chunk_avx2(const unsigned char* p) {
  return classify_chunk_inline(p);
}

MXCALC_AVX2_TARGET int chunk_bit_count_avx2(uint64_t x) {
  return __builtin_popcountll(x);
}

}  // namespace mxcalc

#endif  // MXCALC_X86_VARIANTS
