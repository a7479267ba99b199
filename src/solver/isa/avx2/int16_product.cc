// The 16-bit product: pmaddwd multiplies sixteen pairs of 16-bit values and
// adds them two by two in one instruction, twice the work of a 32-bit
// multiply, for the products whose factors all fit in 16 bits.
#include "solver/isa/avx2/x86_only.h"
#if MXCALC_X86_VARIANTS  // else an empty file: an Apple build's other slice

#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "solver/int16_fit.h"
#include "solver/matrix.h"
#include "solver/product_tiles.h"

namespace mxcalc {

namespace {

// Below this many multiply-adds the checks and the copies cost more than the
// faster multiplies save.
constexpr size_t min_int16_product = size_t{64} * 64 * 64;

// Checks 1024 values at a time, so that a matrix of large values is turned
// down after its first few.
}  // namespace

MXCALC_AVX2_TARGET bool fits_in_16_bits_avx2(const uint32_t* v, size_t count) {
  const __m256i bias = _mm256_set1_epi32(int16_bias);
  size_t i = 0;
  while (count - i >= 8) {
    size_t block_end = i + std::min<size_t>((count - i) & ~size_t{7}, 1024);
    __m256i high = _mm256_setzero_si256();
    for (; i < block_end; i += 8) {
      __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + i));
      high = _mm256_or_si256(high, _mm256_srli_epi32(_mm256_add_epi32(x, bias), 16));
    }
    if (!_mm256_testz_si256(high, high)) return false;
  }
  return fits_in_16_bits_portable(v + i, count - i);
}

namespace {

// a's rows in 16 bits, each padded with a zero to an even length, so that
// the values at p and p + 1 (p even) are one 32-bit word.
MXCALC_AVX2_TARGET void pack_rows(const uint32_t* a, size_t m, size_t k, size_t padded_k,
                                  int16_t* to) {
  for (size_t i = 0; i < m; ++i) {
    for (size_t p = 0; p < k; ++p) to[i * padded_k + p] = static_cast<int16_t>(a[i * k + p]);
    if (padded_k > k) to[i * padded_k + k] = 0;
  }
}

// Columns [j0, j0 + w) of b in 16 bits, rows two by two: for each pair of
// rows, each column's two values side by side, zero past b's edges.
void pack_edge_pair_panel(const uint32_t* b, size_t k, size_t n, size_t j0, size_t w, size_t pairs,
                          int16_t* panel) {
  for (size_t pair = 0; pair < pairs; ++pair) {
    int16_t* to = panel + pair * 2 * tile_cols;
    for (size_t half = 0; half < 2; ++half) {
      size_t p = 2 * pair + half;
      for (size_t j = 0; j < tile_cols; ++j) {
        to[2 * j + half] = p < k && j < w ? static_cast<int16_t>(b[p * n + j0 + j]) : 0;
      }
    }
  }
}

MXCALC_AVX2_INLINE __m256i load_bytes32(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

MXCALC_AVX2_INLINE void store_bytes32(void* p, __m256i v) {
  _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}

// Eight columns of two rows as eight words: the upper row's value in the low
// half, the lower row's in the high half, as the edge pack places them.
MXCALC_AVX2_INLINE __m256i eight_pairs(const uint32_t* upper, __m256i lower) {
  return _mm256_blend_epi16(load_bytes32(upper), _mm256_slli_epi32(lower, 16), 0b10101010);
}

// The same panel for tile_cols columns that are all inside b, eight words at
// a time; only an odd k's last row has no partner (zero).
MXCALC_AVX2_INLINE void pack_pair_panel(const uint32_t* b, size_t k, size_t n, size_t j0, size_t w,
                                        size_t pairs, int16_t* panel) {
  if (w != tile_cols) {
    pack_edge_pair_panel(b, k, n, j0, w, pairs, panel);
    return;
  }
  for (size_t pair = 0; pair < pairs; ++pair) {
    const uint32_t* upper = b + 2 * pair * n + j0;
    int16_t* to = panel + pair * 2 * tile_cols;
    bool whole = 2 * pair + 1 < k;
    for (size_t half = 0; half < 2; ++half) {
      __m256i lower = whole ? load_bytes32(upper + n + 8 * half) : _mm256_setzero_si256();
      store_bytes32(to + 16 * half, eight_pairs(upper + 8 * half, lower));
    }
  }
}

// c[0..H) x [0..16) += a[0..H) x [0..2 pairs) * panel. A pair of a's values
// times a column's pair is two products and their sum, exact mod 2^32. To
// subtract, the tile is negated before and after: c - x = -(-c + x).
template <size_t H>
MXCALC_AVX2_INLINE void int16_tile(const int16_t* a, size_t lda, const int16_t* panel, size_t pairs,
                                   uint32_t* c, size_t ldc, bool subtract) {
  const __m256i zero = _mm256_setzero_si256();
  __m256i acc[H][2];
  for (size_t r = 0; r < H; ++r) {
    for (size_t half = 0; half < 2; ++half) {
      __m256i x = load_bytes32(c + r * ldc + 8 * half);
      acc[r][half] = subtract ? _mm256_sub_epi32(zero, x) : x;
    }
  }
  for (size_t pair = 0; pair < pairs; ++pair) {
    __m256i b0 = load_bytes32(panel + pair * 2 * tile_cols);
    __m256i b1 = load_bytes32(panel + pair * 2 * tile_cols + tile_cols);
    for (size_t r = 0; r < H; ++r) {
      int32_t two;
      std::memcpy(&two, a + r * lda + 2 * pair, sizeof two);
      __m256i ar = _mm256_set1_epi32(two);
      acc[r][0] = _mm256_add_epi32(acc[r][0], _mm256_madd_epi16(ar, b0));
      acc[r][1] = _mm256_add_epi32(acc[r][1], _mm256_madd_epi16(ar, b1));
    }
  }
  for (size_t r = 0; r < H; ++r) {
    for (size_t half = 0; half < 2; ++half) {
      __m256i x = acc[r][half];
      store_bytes32(c + r * ldc + 8 * half, subtract ? _mm256_sub_epi32(zero, x) : x);
    }
  }
}

// h is 1 to tile_rows: the one height that matches runs.
template <size_t... H>
MXCALC_AVX2_INLINE void int16_tile_rows(std::index_sequence<H...> /*heights*/, size_t h,
                                        const int16_t* a, size_t lda, const int16_t* panel,
                                        size_t pairs, uint32_t* c, size_t ldc, bool subtract) {
  (void)((h == H + 1 && (int16_tile<H + 1>(a, lda, panel, pairs, c, ldc, subtract), true)) || ...);
}

// The 16-bit tiles: a's rows packed once, b's pairs of rows a panel at a
// time; the tiles negate their sums when subtracting.
struct int16_tiles {
  const int16_t* a16;
  size_t padded_k;
  const uint32_t* b;
  size_t k;
  size_t n;
  bool subtract;
  int16_t* panel;

  MXCALC_AVX2_TARGET void pack(size_t j0, size_t w) {
    pack_pair_panel(b, k, n, j0, w, padded_k / 2, panel);
  }
  MXCALC_AVX2_TARGET void tile(size_t h, size_t i0, uint32_t* out, size_t ldo) {
    int16_tile_rows(std::make_index_sequence<tile_rows>{}, h, a16 + i0 * padded_k, padded_k, panel,
                    padded_k / 2, out, ldo, subtract);
  }
};

// The walk with every call in it inlined, so that the tiles' sums stay in
// registers: called out of line, GCC kept them on the stack.
MXCALC_AVX2_TARGET __attribute__((flatten)) void int16_walk(int16_tiles& body, uint32_t* c,
                                                            size_t m, size_t n) {
  walk_tiles(body, c, m, n);
}

}  // namespace

bool int16_product_avx2(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k,
                        size_t n, product_mode mode) {
  if (m * k * n < min_int16_product || n < 8) return false;
  if (!fits_in_16_bits_avx2(a, m * k) || !fits_in_16_bits_avx2(b, k * n)) return false;
  size_t padded_k = k + (k & 1);
  // Two values a word: a large left factor gets huge pages as results do.
  auto* a16 = reinterpret_cast<int16_t*>(allocate_elements(static_cast<int64_t>(m * padded_k / 2)));
  auto* panel =
      static_cast<int16_t*>(solver_realloc(nullptr, padded_k * tile_cols * sizeof(int16_t)));
  bool ready = a16 != nullptr && panel != nullptr;
  if (ready) {
    if (mode == product_mode::overwrite) std::memset(c, 0, m * n * sizeof(uint32_t));
    pack_rows(a, m, k, padded_k, a16);
    int16_tiles body{a16, padded_k, b, k, n, mode == product_mode::subtract, panel};
    int16_walk(body, c, m, n);
  }
  std::free(a16);
  std::free(panel);
  return ready;
}

}  // namespace mxcalc

#endif  // MXCALC_X86_VARIANTS
