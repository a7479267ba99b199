// The 16-bit product with AVX-512 VNNI: vpdpwssd multiplies the two 16-bit
// halves of each 32-bit lane of two registers and adds both products into
// the accumulator's lane, wrapping (it does not saturate), so the sums are
// exact modulo 2^32. A tile of 12 rows by two registers of columns stays in
// 24 accumulators; the right factor is packed a block of row pairs at a time
// into a panel that stays in the first-level cache; edge columns are masked.
// One body for 512-bit registers (the avx512 row) and 256-bit ones (the
// avx512-ymm row).
#include "solver/isa/avx512/target_region.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "solver/int16_fit.h"
#include "solver/matrix.h"

namespace mxcalc {

namespace {

// Below this many multiply-adds the checks and the copies cost more than the
// faster multiplies save.
constexpr size_t min_int16_product = size_t{64} * 64 * 64;

// Rows of a tile; a panel holds this many pairs of the inner index (16 KB
// for 512-bit registers).
constexpr size_t tile_height = 12;
constexpr size_t panel_pairs = 128;

// 512-bit registers: 16 lanes.
struct zmm {
  using vec = __m512i;
  using mask = __mmask16;
  static constexpr size_t lanes = 16;
  MXCALC_AVX512_INLINE static mask first(size_t n) {
    return n >= lanes ? static_cast<mask>(0xFFFF) : static_cast<mask>((1u << n) - 1);
  }
  MXCALC_AVX512_INLINE static vec load(const void* p) { return _mm512_loadu_si512(p); }
  MXCALC_AVX512_INLINE static vec load(mask m, const void* p) {
    return _mm512_maskz_loadu_epi32(m, p);
  }
  MXCALC_AVX512_INLINE static void store(void* p, vec v) { _mm512_storeu_si512(p, v); }
  MXCALC_AVX512_INLINE static void store(mask m, void* p, vec v) {
    _mm512_mask_storeu_epi32(p, m, v);
  }
  MXCALC_AVX512_INLINE static vec broadcast(int32_t x) { return _mm512_set1_epi32(x); }
  MXCALC_AVX512_INLINE static vec negate(vec v) {
    return _mm512_sub_epi32(_mm512_setzero_si512(), v);
  }
  // Each lane: the upper row's value in the low half, the lower row's in
  // the high half.
  MXCALC_AVX512_INLINE static vec pairs(vec upper, vec lower) {
    return _mm512_mask_blend_epi16(0xAAAAAAAA, upper, _mm512_slli_epi32(lower, 16));
  }
  // acc += the pairwise products of a and b. GCC 12 copies and spills many
  // accumulators of the intrinsic; the instruction itself keeps them put.
  MXCALC_AVX512_INLINE static vec dpwssd(vec acc, vec a, vec b) {
    asm("vpdpwssd %2, %1, %0" : "+v"(acc) : "v"(a), "v"(b));
    return acc;
  }
};

// 256-bit registers, EVEX-encoded: 8 lanes.
struct ymm {
  using vec = __m256i;
  using mask = __mmask8;
  static constexpr size_t lanes = 8;
  MXCALC_AVX512_INLINE static mask first(size_t n) {
    return n >= lanes ? static_cast<mask>(0xFF) : static_cast<mask>((1u << n) - 1);
  }
  MXCALC_AVX512_INLINE static vec load(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
  }
  MXCALC_AVX512_INLINE static vec load(mask m, const void* p) {
    return _mm256_maskz_loadu_epi32(m, p);
  }
  MXCALC_AVX512_INLINE static void store(void* p, vec v) {
    _mm256_storeu_si256(static_cast<__m256i*>(p), v);
  }
  MXCALC_AVX512_INLINE static void store(mask m, void* p, vec v) {
    _mm256_mask_storeu_epi32(p, m, v);
  }
  MXCALC_AVX512_INLINE static vec broadcast(int32_t x) { return _mm256_set1_epi32(x); }
  MXCALC_AVX512_INLINE static vec negate(vec v) {
    return _mm256_sub_epi32(_mm256_setzero_si256(), v);
  }
  MXCALC_AVX512_INLINE static vec pairs(vec upper, vec lower) {
    return _mm256_mask_blend_epi16(0xAAAA, upper, _mm256_slli_epi32(lower, 16));
  }
  MXCALC_AVX512_INLINE static vec dpwssd(vec acc, vec a, vec b) {
    asm("vpdpwssd %2, %1, %0" : "+v"(acc) : "v"(a), "v"(b));
    return acc;
  }
};

// a's rows in 16 bits, each padded with a zero to an even length, so that
// the values at p and p + 1 (p even) are one 32-bit word.
MXCALC_AVX512_TARGET void pack_rows(const uint32_t* a, size_t m, size_t k, size_t padded_k,
                                    int16_t* to) {
  for (size_t i = 0; i < m; ++i) {
    const uint32_t* from = a + i * k;
    int16_t* row = to + i * padded_k;
    size_t p = 0;
    for (; p + 16 <= k; p += 16) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + p),
                          _mm512_cvtepi32_epi16(_mm512_loadu_si512(from + p)));
    }
    for (; p < k; ++p) row[p] = static_cast<int16_t>(from[p]);
    if (padded_k > k) row[k] = 0;
  }
}

// Pairs [p0, p0 + count) of b's rows, columns [j0, j0 + w) (w at most two
// registers' lanes): for each pair, two registers of column words, each the
// two rows' values side by side, zero past b's edges.
template <typename V>
MXCALC_AVX512_INLINE void pack_panel(const uint32_t* b, size_t k, size_t n, size_t j0, size_t w,
                                     size_t p0, size_t count, int16_t* panel) {
  constexpr size_t lanes = V::lanes;
  const typename V::mask in[2] = {V::first(w), V::first(w > lanes ? w - lanes : 0)};
  for (size_t pair = 0; pair < count; ++pair) {
    size_t upper_row = 2 * (p0 + pair);
    const uint32_t* upper = b + upper_row * n + j0;
    bool has_lower = upper_row + 1 < k;
    for (size_t half = 0; half < 2; ++half) {
      typename V::vec up = V::load(in[half], upper + half * lanes);
      typename V::vec low =
          has_lower ? V::load(in[half], upper + n + half * lanes) : V::broadcast(0);
      V::store(panel + (pair * 2 + half) * 2 * lanes, V::pairs(up, low));
    }
  }
}

// c[0..H) x [0..w) += a[0..H) x pairs [0, count) * panel; to subtract, the
// tile is negated before and after: c - x = -(-c + x).
template <typename V, size_t H>
MXCALC_AVX512_INLINE void tile(const int16_t* a, size_t lda, const int16_t* panel, size_t count,
                               uint32_t* c, size_t ldc, size_t w, bool subtract) {
  constexpr size_t lanes = V::lanes;
  const typename V::mask out[2] = {V::first(w), V::first(w > lanes ? w - lanes : 0)};
  typename V::vec acc[H][2];
  for (size_t r = 0; r < H; ++r) {
    for (size_t half = 0; half < 2; ++half) {
      typename V::vec x = V::load(out[half], c + r * ldc + half * lanes);
      acc[r][half] = subtract ? V::negate(x) : x;
    }
  }
  for (size_t pair = 0; pair < count; ++pair) {
    typename V::vec b0 = V::load(panel + pair * 4 * lanes);
    typename V::vec b1 = V::load(panel + pair * 4 * lanes + 2 * lanes);
    for (size_t r = 0; r < H; ++r) {
      int32_t two;
      std::memcpy(&two, a + r * lda + 2 * pair, sizeof two);
      typename V::vec ar = V::broadcast(two);
      acc[r][0] = V::dpwssd(acc[r][0], ar, b0);
      acc[r][1] = V::dpwssd(acc[r][1], ar, b1);
    }
  }
  for (size_t r = 0; r < H; ++r) {
    for (size_t half = 0; half < 2; ++half) {
      typename V::vec x = acc[r][half];
      V::store(out[half], c + r * ldc + half * lanes, subtract ? V::negate(x) : x);
    }
  }
}

template <typename V, size_t H = tile_height>
MXCALC_AVX512_INLINE void tile_of_height(size_t h, const int16_t* a, size_t lda,
                                         const int16_t* panel, size_t count, uint32_t* c,
                                         size_t ldc, size_t w, bool subtract) {
  if constexpr (H > 1) {
    if (h < H) {
      tile_of_height<V, H - 1>(h, a, lda, panel, count, c, ldc, w, subtract);
      return;
    }
  }
  tile<V, H>(a, lda, panel, count, c, ldc, w, subtract);
}

template <typename V>
MXCALC_AVX512_INLINE void body(const int16_t* a16, size_t padded_k, const uint32_t* b, uint32_t* c,
                               size_t m, size_t k, size_t n, bool subtract, int16_t* panel) {
  constexpr size_t cols = 2 * V::lanes;
  size_t pairs = padded_k / 2;
  for (size_t j0 = 0; j0 < n; j0 += cols) {
    size_t w = std::min(cols, n - j0);
    for (size_t p0 = 0; p0 < pairs; p0 += panel_pairs) {
      size_t count = std::min(panel_pairs, pairs - p0);
      pack_panel<V>(b, k, n, j0, w, p0, count, panel);
      for (size_t i0 = 0; i0 < m; i0 += tile_height) {
        size_t h = std::min(tile_height, m - i0);
        tile_of_height<V>(h, a16 + i0 * padded_k + 2 * p0, padded_k, panel, count, c + i0 * n + j0,
                          n, w, subtract);
      }
    }
  }
}

template <typename V>
MXCALC_AVX512_INLINE bool product(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m,
                                  size_t k, size_t n, product_mode mode) {
  if (m * k * n < min_int16_product || n < 8) return false;
  if (!fits_in_16_bits_avx2(a, m * k) || !fits_in_16_bits_avx2(b, k * n)) return false;
  size_t padded_k = k + (k & 1);
  // Two values a word: a large left factor gets huge pages as results do.
  auto* a16 = reinterpret_cast<int16_t*>(allocate_elements(static_cast<int64_t>(m * padded_k / 2)));
  auto* panel =
      static_cast<int16_t*>(solver_aligned_alloc(64, panel_pairs * 4 * V::lanes * sizeof(int16_t)));
  bool ready = a16 != nullptr && panel != nullptr;
  if (ready) {
    if (mode == product_mode::overwrite) std::memset(c, 0, m * n * sizeof(uint32_t));
    pack_rows(a, m, k, padded_k, a16);
    body<V>(a16, padded_k, b, c, m, k, n, mode == product_mode::subtract, panel);
  }
  std::free(a16);
  std::free(panel);
  return ready;
}

}  // namespace

MXCALC_AVX512_TARGET bool int16_product_avx512(const uint32_t* a, const uint32_t* b, uint32_t* c,
                                               size_t m, size_t k, size_t n, product_mode mode) {
  return product<zmm>(a, b, c, m, k, n, mode);
}

MXCALC_AVX512_TARGET bool int16_product_avx512_ymm(const uint32_t* a, const uint32_t* b,
                                                   uint32_t* c, size_t m, size_t k, size_t n,
                                                   product_mode mode) {
  return product<ymm>(a, b, c, m, k, n, mode);
}

}  // namespace mxcalc
