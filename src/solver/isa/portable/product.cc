// The portable row's product: the tiled body (product_body.h) at baseline.
#include "solver/isa/target.h"
#include "solver/isa/variants.h"
#include "solver/product_body.h"

namespace mxcalc {

namespace {

// Baseline x86-64 (SSE2) has no 32-bit vector multiply: emulated 8-lane tiles
// run at a fifth of the plain loop there. Elsewhere (arm64 NEON) tiles pay.
constexpr bool portable_tiles = !MXCALC_X86_64;

__attribute__((noinline)) void large_portable(const uint32_t* a, const uint32_t* b, uint32_t* c,
                                              size_t m, size_t k, size_t n, product_mode mode) {
  large_body(a, b, c, m, k, n, mode, portable_tiles);
}

}  // namespace

void multiply_add_portable(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k,
                           size_t n, product_mode mode) {
  few_columns_first<large_portable>(a, b, c, m, k, n, mode);
}

}  // namespace mxcalc
