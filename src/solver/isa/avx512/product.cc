// The avx512 rows' products. The 512-bit row: the 8-bit or the 16-bit
// product where both factors fit (vnni_product.cc), else a tile of 12 rows
// by 32 columns in 24 accumulators, vpmulld and vpaddd, over panels of the
// right factor that hold a block of its rows, edge columns masked. The
// 256-bit row: its own 8-bit and 16-bit products, else the tiled body of
// product_body.h.
#include "solver/isa/avx512/x86_only.h"
#if MXCALC_X86_VARIANTS  // else an empty file: an Apple build's other slice

#include <immintrin.h>

#include <algorithm>

#include "solver/matrix.h"
#include "solver/product_body.h"

namespace mxcalc {

namespace {

constexpr size_t wide_height = 12;
constexpr size_t wide_cols = 32;
// Long blocks of the inner index, so that each tile of c is loaded and
// stored few times: with the panels of four strips (512 KB) and a's block
// (480 KB) the second-level cache of a Zen 5 core (1 MB) is full.
constexpr size_t panel_rows = 1024;
constexpr size_t block_height = 10 * wide_height;
constexpr size_t group_strips = 4;

MXCALC_AVX512_INLINE __mmask16 first_lanes(size_t n) {
  return n >= 16 ? static_cast<__mmask16>(0xFFFF) : static_cast<__mmask16>((1u << n) - 1);
}

// acc += a * b, lane by lane, modulo 2^32. As one instruction pair, so that
// GCC 12 keeps the accumulators in their registers.
MXCALC_AVX512_INLINE __m512i multiply_add(__m512i acc, __m512i a, __m512i b) {
  __m512i product;
  asm("vpmulld %[b], %[a], %[p]\n\tvpaddd %[p], %[acc], %[acc]"
      : [acc] "+v"(acc), [p] "=&v"(product)
      : [a] "v"(a), [b] "v"(b));
  return acc;
}

// Rows [p0, p0 + count) of b, columns [j0, j0 + w), zero past the edge.
MXCALC_AVX512_INLINE void pack_panel(const uint32_t* b, size_t n, size_t j0, size_t w, size_t p0,
                                     size_t count, uint32_t* panel) {
  const __mmask16 in[2] = {first_lanes(w), first_lanes(w > 16 ? w - 16 : 0)};
  for (size_t p = 0; p < count; ++p) {
    const uint32_t* row = b + (p0 + p) * n + j0;
    _mm512_store_si512(panel + p * wide_cols, _mm512_maskz_loadu_epi32(in[0], row));
    _mm512_store_si512(panel + p * wide_cols + 16, _mm512_maskz_loadu_epi32(in[1], row + 16));
  }
}

// c[0..H) x [0..w) = a * panel (mode overwrite), += or -= it; to subtract,
// the tile is negated before and after: c - x = -(-c + x).
template <size_t H>
MXCALC_AVX512_INLINE void wide_tile(const uint32_t* a, size_t lda, const uint32_t* panel,
                                    size_t count, uint32_t* c, size_t ldc, size_t w,
                                    product_mode mode) {
  const __mmask16 out[2] = {first_lanes(w), first_lanes(w > 16 ? w - 16 : 0)};
  const __m512i zero = _mm512_setzero_si512();
  const bool subtract = mode == product_mode::subtract;
  __m512i acc[H][2];
  for (size_t r = 0; r < H; ++r) {
    for (size_t half = 0; half < 2; ++half) {
      __m512i x = mode == product_mode::overwrite
                      ? zero
                      : _mm512_maskz_loadu_epi32(out[half], c + r * ldc + 16 * half);
      acc[r][half] = subtract ? _mm512_sub_epi32(zero, x) : x;
    }
  }
  for (size_t p = 0; p < count; ++p) {
    __m512i b0 = _mm512_load_si512(panel + p * wide_cols);
    __m512i b1 = _mm512_load_si512(panel + p * wide_cols + 16);
    for (size_t r = 0; r < H; ++r) {
      __m512i ar = _mm512_set1_epi32(static_cast<int32_t>(a[r * lda + p]));
      acc[r][0] = multiply_add(acc[r][0], ar, b0);
      acc[r][1] = multiply_add(acc[r][1], ar, b1);
    }
  }
  for (size_t r = 0; r < H; ++r) {
    for (size_t half = 0; half < 2; ++half) {
      __m512i x = acc[r][half];
      _mm512_mask_storeu_epi32(c + r * ldc + 16 * half, out[half],
                               subtract ? _mm512_sub_epi32(zero, x) : x);
    }
  }
}

template <size_t H = wide_height>
MXCALC_AVX512_INLINE void wide_tile_of_height(size_t h, const uint32_t* a, size_t lda,
                                              const uint32_t* panel, size_t count, uint32_t* c,
                                              size_t ldc, size_t w, product_mode mode) {
  if constexpr (H > 1) {
    if (h < H) {
      wide_tile_of_height<H - 1>(h, a, lda, panel, count, c, ldc, w, mode);
      return;
    }
  }
  wide_tile<H>(a, lda, panel, count, c, ldc, w, mode);
}

// Column strips [s0, s1) of c += a * b over the inner indices [p0, p0 +
// count), whose panels are packed: every block of a's rows in turn meets
// every panel of the group, so that the block's slice of a stays in the
// second-level cache.
MXCALC_AVX512_INLINE void strip_group(const uint32_t* a, size_t m, size_t k, size_t n, size_t p0,
                                      size_t count, size_t s0, size_t s1, const uint32_t* panels,
                                      uint32_t* c, product_mode mode) {
  size_t panel_words = count * wide_cols;
  for (size_t b0 = 0; b0 < m; b0 += block_height) {
    size_t b1 = std::min(m, b0 + block_height);
    for (size_t s = s0; s < s1; ++s) {
      size_t j0 = s * wide_cols;
      size_t w = std::min(wide_cols, n - j0);
      for (size_t i0 = b0; i0 < b1; i0 += wide_height) {
        wide_tile_of_height(std::min(wide_height, b1 - i0), a + i0 * k + p0, k,
                            panels + (s - s0) * panel_words, count, c + i0 * n + j0, n, w, mode);
      }
    }
  }
}

// c = a * b, c += a * b or c -= a * b in 512-bit tiles; false, with c
// untouched, when the product is small or narrower than a tile, or the
// panels cannot be had. A block of b's rows is packed a group of column
// strips at a time. The first block of the inner index overwrites c where
// the product does, so c is written once, not cleared first.
MXCALC_AVX512_TARGET bool wide_product(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m,
                                       size_t k, size_t n, product_mode mode) {
  if (m * k * n < small_product || n < 16) return false;  // k > 0: a block of it writes c
  size_t strips = (n + wide_cols - 1) / wide_cols;
  size_t group = std::min(group_strips, strips);
  size_t room = group * std::min(panel_rows, k) * wide_cols * sizeof(uint32_t);
  auto* panels = static_cast<uint32_t*>(solver_aligned_alloc(64, room));
  if (panels == nullptr) return false;
  for (size_t p0 = 0; p0 < k; p0 += panel_rows) {
    size_t count = std::min(panel_rows, k - p0);
    product_mode pass = p0 > 0 && mode == product_mode::overwrite ? product_mode::add : mode;
    for (size_t s0 = 0; s0 < strips; s0 += group) {
      size_t s1 = std::min(strips, s0 + group);
      for (size_t s = s0; s < s1; ++s) {
        size_t j0 = s * wide_cols;
        pack_panel(b, n, j0, std::min(wide_cols, n - j0), p0, count,
                   panels + (s - s0) * count * wide_cols);
      }
      strip_group(a, m, k, n, p0, count, s0, s1, panels, c, pass);
    }
  }
  std::free(panels);
  return true;
}

MXCALC_AVX512_TARGET __attribute__((noinline)) void large_avx512(const uint32_t* a,
                                                                 const uint32_t* b, uint32_t* c,
                                                                 size_t m, size_t k, size_t n,
                                                                 product_mode mode) {
  first_that_takes<int8_product_avx512, int16_product_avx512, wide_product>(a, b, c, m, k, n, mode);
}

MXCALC_AVX512_TARGET __attribute__((noinline)) void large_avx512_ymm(const uint32_t* a,
                                                                     const uint32_t* b, uint32_t* c,
                                                                     size_t m, size_t k, size_t n,
                                                                     product_mode mode) {
  first_that_takes<int8_product_avx512_ymm, int16_product_avx512_ymm>(a, b, c, m, k, n, mode);
}

}  // namespace

MXCALC_AVX512_TARGET void multiply_add_avx512(const uint32_t* a, const uint32_t* b, uint32_t* c,
                                              size_t m, size_t k, size_t n, product_mode mode) {
  few_columns_first<large_avx512>(a, b, c, m, k, n, mode);
}

MXCALC_AVX512_TARGET void multiply_add_avx512_ymm(const uint32_t* a, const uint32_t* b, uint32_t* c,
                                                  size_t m, size_t k, size_t n, product_mode mode) {
  few_columns_first<large_avx512_ymm>(a, b, c, m, k, n, mode);
}

}  // namespace mxcalc

#endif  // MXCALC_X86_VARIANTS
