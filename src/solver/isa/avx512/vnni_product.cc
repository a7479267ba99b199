// The products of narrow values with AVX-512 VNNI, exact modulo 2^32: both
// instructions wrap (they do not saturate).
// - 16-bit values: vpdpwssd multiplies the two 16-bit halves of each 32-bit
//   lane of two registers and adds both products into the accumulator's lane.
// - 8-bit values (-128..127): vpdpbusd multiplies the four unsigned bytes of
//   each lane of one register by the four signed bytes of the other and adds
//   the four products. The left factor is offset by 128 to make it unsigned,
//   so each result is 128 times its column's sum of the right factor too,
//   which is taken from c once before the products.
// A tile of 12 rows by two registers of columns stays in 24 accumulators;
// the right factor is packed a block of words (row pairs or quads) at a
// time into panels for a few column strips, which a block of the left
// factor's rows passes in turn; edge columns are masked. One body for
// 512-bit registers (the avx512 row) and 256-bit ones (the avx512-ymm row),
// and for both widths.
#include "solver/isa/avx512/x86_only.h"
#if MXCALC_X86_VARIANTS  // else an empty file: an Apple build's other slice

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "solver/int16_fit.h"
#include "solver/matrix.h"

namespace mxcalc {

namespace {

// Below this many multiply-adds the checks and the copies cost more than the
// faster multiplies save.
constexpr size_t min_narrow_product = size_t{64} * 64 * 64;

// Rows of a tile; a panel holds this many words of the inner index, two
// registers each (128 KB for 512-bit registers): long blocks, so that each
// tile of c is loaded and stored few times.
constexpr size_t tile_height = 12;
constexpr size_t panel_words = 1024;
// Rows of a taken at a time, and column strips packed together.
constexpr size_t block_height = 10 * tile_height;
constexpr size_t group_strips = 4;

// acc += the products of a and b, for either width: pairs of 16-bit
// halves, or quads of bytes, a's unsigned. GCC 12 copies and spills many
// accumulators of the intrinsics; the instructions themselves keep them put.
template <typename vec>
MXCALC_AVX512_INLINE vec dpwssd(vec acc, vec a, vec b) {
  asm("vpdpwssd %2, %1, %0" : "+v"(acc) : "v"(a), "v"(b));
  return acc;
}
template <typename vec>
MXCALC_AVX512_INLINE vec dpbusd(vec acc, vec a, vec b) {
  asm("vpdpbusd %2, %1, %0" : "+v"(acc) : "v"(a), "v"(b));
  return acc;
}

// Registers of 512 bits (16 lanes) or of 256, EVEX-encoded (8 lanes).
// (The types by specialization: as template arguments they lose their
// attributes.)
template <size_t bits>
struct register_types;
template <>
struct register_types<512> {
  using vec = __m512i;
  using mask = __mmask16;
};
template <>
struct register_types<256> {
  using vec = __m256i;
  using mask = __mmask8;
};

template <size_t bits>
struct registers {
  static constexpr bool wide = bits == 512;
  using vec = typename register_types<bits>::vec;
  using mask = typename register_types<bits>::mask;
  static constexpr size_t lanes = bits / 32;
  MXCALC_AVX512_INLINE static mask first(size_t n) {
    return n >= lanes ? static_cast<mask>(~mask{0}) : static_cast<mask>((1u << n) - 1);
  }
  MXCALC_AVX512_INLINE static vec load(const void* p) {
    if constexpr (wide)
      return _mm512_loadu_si512(p);
    else
      return _mm256_loadu_si256(static_cast<const __m256i*>(p));
  }
  MXCALC_AVX512_INLINE static vec load(mask m, const void* p) {
    if constexpr (wide)
      return _mm512_maskz_loadu_epi32(m, p);
    else
      return _mm256_maskz_loadu_epi32(m, p);
  }
  MXCALC_AVX512_INLINE static void store(void* p, vec v) {
    if constexpr (wide)
      _mm512_storeu_si512(p, v);
    else
      _mm256_storeu_si256(static_cast<__m256i*>(p), v);
  }
  MXCALC_AVX512_INLINE static void store(mask m, void* p, vec v) {
    if constexpr (wide)
      _mm512_mask_storeu_epi32(p, m, v);
    else
      _mm256_mask_storeu_epi32(p, m, v);
  }
  MXCALC_AVX512_INLINE static vec broadcast(int32_t x) {
    if constexpr (wide)
      return _mm512_set1_epi32(x);
    else
      return _mm256_set1_epi32(x);
  }
  MXCALC_AVX512_INLINE static vec add(vec x, vec y) {
    if constexpr (wide)
      return _mm512_add_epi32(x, y);
    else
      return _mm256_add_epi32(x, y);
  }
  MXCALC_AVX512_INLINE static vec negate(vec v) {
    if constexpr (wide)
      return _mm512_sub_epi32(_mm512_setzero_si512(), v);
    else
      return _mm256_sub_epi32(_mm256_setzero_si256(), v);
  }
  // The low 16 (or 8) bits of each lane of low, beside (above) those of high's.
  MXCALC_AVX512_INLINE static vec words(vec low, vec high) {
    if constexpr (wide)
      return _mm512_mask_blend_epi16(0xAAAAAAAA, low, _mm512_slli_epi32(high, 16));
    else
      return _mm256_mask_blend_epi16(0xAAAA, low, _mm256_slli_epi32(high, 16));
  }
  MXCALC_AVX512_INLINE static vec bytes(vec low, vec high) {
    if constexpr (wide) {
      return _mm512_mask_blend_epi8(0xAAAAAAAAAAAAAAAA, low, _mm512_slli_epi32(high, 8));
    } else {
      return _mm256_mask_blend_epi8(0xAAAAAAAA, low, _mm256_slli_epi32(high, 8));
    }
  }
};
using zmm = registers<512>;
using ymm = registers<256>;

// The values of a word of the inner index: 2 of 16 bits or 4 of 8.
template <int per_word>
struct width {
  static_assert(per_word == 2 || per_word == 4);
  static constexpr size_t values = per_word;
  // What the left factor's values are offset by, so that they are unsigned.
  static constexpr uint32_t offset = per_word == 4 ? 128 : 0;

  // The words of per_word rows of the right factor, lane by lane.
  template <typename V>
  MXCALC_AVX512_INLINE static typename V::vec word(const typename V::vec* rows) {
    if constexpr (per_word == 2) {
      return V::words(rows[0], rows[1]);
    } else {
      return V::words(V::bytes(rows[0], rows[1]), V::bytes(rows[2], rows[3]));
    }
  }
  template <typename V>
  MXCALC_AVX512_INLINE static typename V::vec multiply_add(typename V::vec acc, typename V::vec a,
                                                           typename V::vec b) {
    if constexpr (per_word == 2) {
      return dpwssd(acc, a, b);
    } else {
      return dpbusd(acc, a, b);
    }
  }
};

// a's rows, offset, in per_word values a word, each row padded to whole
// words: padded_k values, the padding 0 (the right factor's padding rows are
// zero, so it adds nothing).
template <int per_word>
MXCALC_AVX512_INLINE void pack_rows(const uint32_t* a, size_t m, size_t k, size_t padded_k,
                                    unsigned char* to) {
  constexpr uint32_t offset = width<per_word>::offset;
  constexpr size_t value_bytes = 4 / per_word;
  for (size_t i = 0; i < m; ++i) {
    const uint32_t* from = a + i * k;
    unsigned char* row = to + i * padded_k * value_bytes;
    size_t p = 0;
    for (; p + 16 <= k; p += 16) {
      __m512i x = _mm512_add_epi32(_mm512_loadu_si512(from + p), _mm512_set1_epi32(offset));
      if constexpr (per_word == 2) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 2 * p), _mm512_cvtepi32_epi16(x));
      } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + p), _mm512_cvtepi32_epi8(x));
      }
    }
    for (; p < padded_k; ++p) {
      uint32_t x = p < k ? from[p] + offset : 0;
      std::memcpy(row + p * value_bytes, &x, value_bytes);  // the low bytes: little-endian
    }
  }
}

// Words [w0, w0 + count) of b's rows, columns [j0, j0 + w) (w at most two
// registers' lanes): for each word, two registers of its rows' values side
// by side, lane by lane, zero past b's edges.
template <typename V, int per_word>
MXCALC_AVX512_INLINE void pack_panel(const uint32_t* b, size_t k, size_t n, size_t j0, size_t w,
                                     size_t w0, size_t count, unsigned char* panel) {
  constexpr size_t lanes = V::lanes;
  const typename V::mask in[2] = {V::first(w), V::first(w > lanes ? w - lanes : 0)};
  for (size_t word = 0; word < count; ++word) {
    size_t first_row = per_word * (w0 + word);
    for (size_t half = 0; half < 2; ++half) {
      typename V::vec rows[per_word];
      for (size_t r = 0; r < per_word; ++r) {
        const uint32_t* from = b + (first_row + r) * n + j0 + half * lanes;
        rows[r] = first_row + r < k ? V::load(in[half], from) : V::broadcast(0);
      }
      V::store(panel + (word * 2 + half) * sizeof(typename V::vec),
               width<per_word>::template word<V>(rows));
    }
  }
}

// c[0..H) x [0..w) += a[0..H) x words [0, count) * panel; to subtract, the
// tile is negated before and after: c - x = -(-c + x).
template <typename V, int per_word, size_t H>
MXCALC_AVX512_INLINE void tile(const unsigned char* a, size_t lda, const unsigned char* panel,
                               size_t count, uint32_t* c, size_t ldc, size_t w, bool subtract) {
  constexpr size_t lanes = V::lanes;
  const typename V::mask out[2] = {V::first(w), V::first(w > lanes ? w - lanes : 0)};
  typename V::vec acc[H][2];
  for (size_t r = 0; r < H; ++r) {
    for (size_t half = 0; half < 2; ++half) {
      typename V::vec x = V::load(out[half], c + r * ldc + half * lanes);
      acc[r][half] = subtract ? V::negate(x) : x;
    }
  }
  for (size_t word = 0; word < count; ++word) {
    typename V::vec b0 = V::load(panel + word * 2 * sizeof(typename V::vec));
    typename V::vec b1 = V::load(panel + (word * 2 + 1) * sizeof(typename V::vec));
    for (size_t r = 0; r < H; ++r) {
      int32_t values;
      std::memcpy(&values, a + r * lda + 4 * word, sizeof values);
      typename V::vec ar = V::broadcast(values);
      acc[r][0] = width<per_word>::template multiply_add<V>(acc[r][0], ar, b0);
      acc[r][1] = width<per_word>::template multiply_add<V>(acc[r][1], ar, b1);
    }
  }
  for (size_t r = 0; r < H; ++r) {
    for (size_t half = 0; half < 2; ++half) {
      typename V::vec x = acc[r][half];
      V::store(out[half], c + r * ldc + half * lanes, subtract ? V::negate(x) : x);
    }
  }
}

// Rows [0, h) in tiles of 12, then of 4, then of 1: three tile bodies for
// each width, where one for every height took a sanitizer build a minute
// to compile.
template <typename V, int per_word>
MXCALC_AVX512_INLINE void tile_rows(size_t h, const unsigned char* a, size_t lda,
                                    const unsigned char* panel, size_t count, uint32_t* c,
                                    size_t ldc, size_t w, bool subtract) {
  size_t r = 0;
  for (; r + tile_height <= h; r += tile_height) {
    tile<V, per_word, tile_height>(a + r * lda, lda, panel, count, c + r * ldc, ldc, w, subtract);
  }
  for (; r + 4 <= h; r += 4) {
    tile<V, per_word, 4>(a + r * lda, lda, panel, count, c + r * ldc, ldc, w, subtract);
  }
  for (; r < h; ++r) {
    tile<V, per_word, 1>(a + r * lda, lda, panel, count, c + r * ldc, ldc, w, subtract);
  }
}

// Words [w0, w0 + count) of the inner index for the column strips [s0, s1),
// whose panels are packed: every block of a's rows in turn meets every panel
// of the group, so that the block's slice of a stays in the second-level
// cache.
template <typename V, int per_word>
MXCALC_AVX512_INLINE void strip_group(const unsigned char* packed, size_t row_bytes,
                                      const unsigned char* panels, size_t w0, size_t count,
                                      size_t s0, size_t s1, uint32_t* c, size_t m, size_t n,
                                      bool subtract) {
  constexpr size_t cols = 2 * V::lanes;
  const size_t panel_bytes = count * 2 * sizeof(typename V::vec);
  for (size_t b0 = 0; b0 < m; b0 += block_height) {
    size_t h = std::min(block_height, m - b0);
    for (size_t s = s0; s < s1; ++s) {
      size_t j0 = s * cols;
      tile_rows<V, per_word>(h, packed + b0 * row_bytes + 4 * w0, row_bytes,
                             panels + (s - s0) * panel_bytes, count, c + b0 * n + j0, n,
                             std::min(cols, n - j0), subtract);
    }
  }
}

// A block of the inner index's words is packed a group of column strips at a
// time.
template <typename V, int per_word>
MXCALC_AVX512_INLINE void body(const unsigned char* packed, size_t padded_k, const uint32_t* b,
                               uint32_t* c, size_t m, size_t k, size_t n, bool subtract,
                               unsigned char* panels) {
  constexpr size_t cols = 2 * V::lanes;
  const size_t row_bytes = padded_k * (4 / per_word), words = padded_k / per_word;
  const size_t strips = (n + cols - 1) / cols;
  for (size_t w0 = 0; w0 < words; w0 += panel_words) {
    size_t count = std::min(panel_words, words - w0);
    for (size_t s0 = 0; s0 < strips; s0 += group_strips) {
      size_t s1 = std::min(strips, s0 + group_strips);
      for (size_t s = s0; s < s1; ++s) {
        size_t j0 = s * cols;
        pack_panel<V, per_word>(b, k, n, j0, std::min(cols, n - j0), w0, count,
                                panels + (s - s0) * count * 2 * sizeof(typename V::vec));
      }
      strip_group<V, per_word>(packed, row_bytes, panels, w0, count, s0, s1, c, m, n, subtract);
    }
  }
}

// Whether each of v[0..count) is an 8-bit signed value; stops at the first
// block of 64 with one that is not.
MXCALC_AVX512_INLINE bool fits_in_8_bits(const uint32_t* v, size_t count) {
  const __m512i bias = _mm512_set1_epi32(128), outside = _mm512_set1_epi32(~0xFF);
  size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    __m512i x = _mm512_add_epi32(_mm512_loadu_si512(v + i), bias);
    for (size_t r = 16; r < 64; r += 16) {
      x = _mm512_or_si512(x, _mm512_add_epi32(_mm512_loadu_si512(v + i + r), bias));
    }
    if (_mm512_test_epi32_mask(x, outside) != 0) return false;
  }
  for (; i < count; ++i) {
    if (((v[i] + 128) >> 8) != 0) return false;
  }
  return true;
}

// The left factor's offset adds 128 times the column's sum of b to each
// result: takes it from c before the products (adds it where they are
// subtracted; c is zero first where they overwrite it). False, with c
// untouched, where there is no memory for the sums.
template <typename V>
MXCALC_AVX512_INLINE bool take_offset_sums(const uint32_t* b, uint32_t* c, size_t m, size_t k,
                                           size_t n, product_mode mode) {
  // Through the solver's allocator, which a test can make fail.
  auto* sums = static_cast<uint32_t*>(solver_realloc(nullptr, n * sizeof(uint32_t)));
  if (sums == nullptr) return false;
  std::memset(sums, 0, n * sizeof(uint32_t));
  constexpr size_t lanes = V::lanes;
  for (size_t p = 0; p < k; ++p) {
    for (size_t j = 0; j < n; j += lanes) {
      typename V::mask in = V::first(n - j);
      V::store(in, sums + j, V::add(V::load(in, sums + j), V::load(in, b + p * n + j)));
    }
  }
  for (size_t j = 0; j < n; ++j) {
    sums[j] *= width<4>::offset;
    if (mode != product_mode::subtract) sums[j] = 0 - sums[j];
  }
  for (size_t i = 0; i < m; ++i) {
    uint32_t* row = c + i * n;
    for (size_t j = 0; j < n; j += lanes) {
      typename V::mask in = V::first(n - j);
      typename V::vec x = mode == product_mode::overwrite ? V::broadcast(0) : V::load(in, row + j);
      V::store(in, row + j, V::add(x, V::load(in, sums + j)));
    }
  }
  std::free(sums);
  return true;
}

// Whether each of v[0..count) fits in a word's share.
template <int per_word>
MXCALC_AVX512_INLINE bool fits_in_share(const uint32_t* v, size_t count) {
  if constexpr (per_word == 2) {
    return fits_in_16_bits_avx2(v, count);
  } else {
    return fits_in_8_bits(v, count);
  }
}

template <typename V, int per_word>
MXCALC_AVX512_INLINE bool narrow_product(const uint32_t* a, const uint32_t* b, uint32_t* c,
                                         size_t m, size_t k, size_t n, product_mode mode) {
  if (m * k * n < min_narrow_product || n < 8) return false;
  if (!fits_in_share<per_word>(a, m * k) || !fits_in_share<per_word>(b, k * n)) return false;
  size_t padded_k = (k + per_word - 1) / per_word * per_word;
  // A large left factor gets huge pages as results do.
  auto* packed = reinterpret_cast<unsigned char*>(
      allocate_elements(static_cast<int64_t>(m * padded_k / per_word)));
  size_t strips = (n + 2 * V::lanes - 1) / (2 * V::lanes);
  size_t room = std::min(group_strips, strips) * std::min(panel_words, padded_k / per_word) * 2 *
                sizeof(typename V::vec);
  auto* panels = static_cast<unsigned char*>(solver_aligned_alloc(64, room));
  bool ready = packed != nullptr && panels != nullptr;
  if (ready && per_word == 4) ready = take_offset_sums<V>(b, c, m, k, n, mode);
  if (ready) {
    if (per_word == 4 && mode == product_mode::overwrite) mode = product_mode::add;
    if (mode == product_mode::overwrite) std::memset(c, 0, m * n * sizeof(uint32_t));
    pack_rows<per_word>(a, m, k, padded_k, packed);
    body<V, per_word>(packed, padded_k, b, c, m, k, n, mode == product_mode::subtract, panels);
  }
  std::free(packed);
  std::free(panels);
  return ready;
}

}  // namespace

MXCALC_AVX512_TARGET bool int16_product_avx512(const uint32_t* a, const uint32_t* b, uint32_t* c,
                                               size_t m, size_t k, size_t n, product_mode mode) {
  return narrow_product<zmm, 2>(a, b, c, m, k, n, mode);
}

MXCALC_AVX512_TARGET bool int16_product_avx512_ymm(const uint32_t* a, const uint32_t* b,
                                                   uint32_t* c, size_t m, size_t k, size_t n,
                                                   product_mode mode) {
  return narrow_product<ymm, 2>(a, b, c, m, k, n, mode);
}

MXCALC_AVX512_TARGET bool int8_product_avx512(const uint32_t* a, const uint32_t* b, uint32_t* c,
                                              size_t m, size_t k, size_t n, product_mode mode) {
  return narrow_product<zmm, 4>(a, b, c, m, k, n, mode);
}

MXCALC_AVX512_TARGET bool int8_product_avx512_ymm(const uint32_t* a, const uint32_t* b, uint32_t* c,
                                                  size_t m, size_t k, size_t n, product_mode mode) {
  return narrow_product<ymm, 4>(a, b, c, m, k, n, mode);
}

}  // namespace mxcalc

#endif  // MXCALC_X86_VARIANTS
