// The avx2 rows' product: the tiled body (product_body.h) for AVX2, the
// 16-bit product first where both factors fit.
#include "solver/isa/avx2/x86_only.h"
#if MXCALC_X86_VARIANTS  // else an empty file: an Apple build's other slice
#include "solver/product_body.h"

namespace mxcalc {

namespace {

MXCALC_AVX2_TARGET __attribute__((noinline)) void large_avx2(const uint32_t* a, const uint32_t* b,
                                                             uint32_t* c, size_t m, size_t k,
                                                             size_t n, product_mode mode) {
  first_that_takes<int16_product_avx2>(a, b, c, m, k, n, mode);
}

}  // namespace

MXCALC_AVX2_TARGET void multiply_add_avx2(const uint32_t* a, const uint32_t* b, uint32_t* c,
                                          size_t m, size_t k, size_t n, product_mode mode) {
  few_columns_first<large_avx2>(a, b, c, m, k, n, mode);
}

}  // namespace mxcalc

#endif  // MXCALC_X86_VARIANTS
