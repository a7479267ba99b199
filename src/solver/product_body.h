// The register-tiled product's body, written once and compiled into each
// row's product (isa/portable/product.cc, isa/avx2/product.cc): b is packed
// a panel of 16 columns at a time, and a 6 x 16 tile of c stays in twelve
// 8-lane registers while the inner index runs. Every function is inlined
// into the row's own, so that each is compiled for that row's instructions.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "solver/isa/lanes.h"
#include "solver/matrix.h"
#include "solver/product_kernel.h"
#include "solver/product_tiles.h"

namespace mxcalc {

namespace {

// Below this many multiply-adds the packing costs more than it saves.
inline constexpr size_t small_product = 4096;

#define MXCALC_INLINE inline __attribute__((always_inline))

MXCALC_INLINE lanes8 load8(const uint32_t* p) {
  lanes8 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

MXCALC_INLINE void store8(uint32_t* p, lanes8 v) {
  std::memcpy(p, &v, sizeof v);
}

// Row by row, i-k-j: the inner loop runs over contiguous rows of b and c.
MXCALC_INLINE void plain_body(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k,
                              size_t n, bool subtract) {
  for (size_t i = 0; i < m; ++i) {
    uint32_t* c_row = c + i * n;
    for (size_t p = 0; p < k; ++p) {
      uint32_t factor = a[i * k + p];
      if (subtract) factor = 0u - factor;
      const uint32_t* b_row = b + p * n;
      for (size_t j = 0; j < n; ++j) c_row[j] += factor * b_row[j];
    }
  }
}

// Rows of c of N columns (4 or 8) held in one vector each: the small matrices
// of long expressions.
template <size_t N, size_t K = 0>
MXCALC_INLINE void few_columns_body(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m,
                                    size_t k, product_mode mode) {
  if constexpr (K != 0) k = K;  // known when compiling: the loop unrolls
  typedef uint32_t lanes __attribute__((vector_size(4 * N)));
  bool subtract = mode == product_mode::subtract;
  for (size_t i = 0; i < m; ++i) {
    lanes row{};
    if (mode != product_mode::overwrite) std::memcpy(&row, c + i * N, sizeof row);
    for (size_t p = 0; p < k; ++p) {
      uint32_t factor = subtract ? 0u - a[i * k + p] : a[i * k + p];
      lanes b_row;
      std::memcpy(&b_row, b + p * N, sizeof b_row);
      row += factor * b_row;
    }
    std::memcpy(c + i * N, &row, sizeof row);
  }
}

// Returns false when n has no few-columns variant.
MXCALC_INLINE bool few_columns_product(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m,
                                       size_t k, size_t n, product_mode mode) {
  switch (n) {
    case 4:
      if (k == 4) {
        few_columns_body<4, 4>(a, b, c, m, k, mode);  // 4 x 4 matrices
      } else {
        few_columns_body<4>(a, b, c, m, k, mode);
      }
      return true;
    case 8:
      few_columns_body<8>(a, b, c, m, k, mode);
      return true;
    default:
      return false;
  }
}

// c[0..H) x [0..16) += a[0..H) x [0..k) * panel, where the panel holds k rows
// of 16 values. ldc is c's row stride.
template <size_t H>
MXCALC_INLINE void tile(const uint32_t* a, size_t lda, const uint32_t* panel, size_t k, uint32_t* c,
                        size_t ldc) {
  lanes8 acc[H][2];
  for (size_t r = 0; r < H; ++r) {
    acc[r][0] = load8(c + r * ldc);
    acc[r][1] = load8(c + r * ldc + 8);
  }
  for (size_t p = 0; p < k; ++p) {
    lanes8 b0 = load8(panel + p * tile_cols);
    lanes8 b1 = load8(panel + p * tile_cols + 8);
    for (size_t r = 0; r < H; ++r) {
      lanes8 ar = lanes8{} + a[r * lda + p];  // broadcast
      acc[r][0] += ar * b0;
      acc[r][1] += ar * b1;
    }
  }
  for (size_t r = 0; r < H; ++r) {
    store8(c + r * ldc, acc[r][0]);
    store8(c + r * ldc + 8, acc[r][1]);
  }
}

// h is 1 to tile_rows: the one height that matches runs.
template <size_t... H>
MXCALC_INLINE void tile_rows_of(std::index_sequence<H...> /*heights*/, size_t h, const uint32_t* a,
                                size_t lda, const uint32_t* panel, size_t k, uint32_t* c,
                                size_t ldc) {
  (void)((h == H + 1 && (tile<H + 1>(a, lda, panel, k, c, ldc), true)) || ...);
}

// Copies columns [j0, j0 + w) of b into a panel of 16 columns, zero-padded,
// negated when subtract: c - a * b is c + a * (-b).
MXCALC_INLINE void pack_panel(const uint32_t* b, size_t k, size_t n, size_t j0, size_t w,
                              bool subtract, uint32_t* panel) {
  for (size_t p = 0; p < k; ++p) {
    const uint32_t* from = b + p * n + j0;
    uint32_t* to = panel + p * tile_cols;
    for (size_t j = 0; j < w; ++j) to[j] = subtract ? 0u - from[j] : from[j];
    for (size_t j = w; j < tile_cols; ++j) to[j] = 0;
  }
}

// The 32-bit tiles: b packed a panel at a time, negated when subtracting.
struct tiled_product {
  const uint32_t* a;
  const uint32_t* b;
  size_t k;
  size_t n;
  bool subtract;
  uint32_t* panel;

  MXCALC_INLINE void pack(size_t j0, size_t w) { pack_panel(b, k, n, j0, w, subtract, panel); }
  MXCALC_INLINE void tile(size_t h, size_t i0, uint32_t* out, size_t ldo) {
    tile_rows_of(std::make_index_sequence<tile_rows>{}, h, a + i0 * k, k, panel, k, out, ldo);
  }
};

// Products that are neither small nor of few columns. Without tiles, the
// plain loop, which
// the compiler vectorises as well as the target allows.
MXCALC_INLINE void large_body(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k,
                              size_t n, product_mode mode, bool tiles) {
  if (mode == product_mode::overwrite) std::memset(c, 0, m * n * sizeof(uint32_t));
  if (m == 0 || n == 0 || k == 0) return;
  bool subtract = mode == product_mode::subtract;
  uint32_t* panel = nullptr;
  if (tiles && m * k * n >= small_product && n >= 8) {
    panel = static_cast<uint32_t*>(solver_realloc(nullptr, k * tile_cols * sizeof(uint32_t)));
  }
  if (panel == nullptr) {  // small, or no memory for the panel: the plain loop
    plain_body(a, b, c, m, k, n, subtract);
    return;
  }
  tiled_product body{a, b, k, n, subtract, panel};
  walk_tiles(body, c, m, n);
  std::free(panel);
}

// The first of a row's faster products that takes a * b, else the tiles.
template <product_try_function*... faster>
MXCALC_INLINE void first_that_takes(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m,
                                    size_t k, size_t n, product_mode mode) {
  if ((faster(a, b, c, m, k, n, mode) || ...)) return;
  large_body(a, b, c, m, k, n, mode, true);
}

// Each variant is a small entry that handles small few-columns products itself and
// calls out for the rest, so that the many tiny products of a long expression
// do not pay for the large path's register saves.
template <product_kernel large>
MXCALC_INLINE void few_columns_first(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m,
                                     size_t k, size_t n, product_mode mode) {
  if (m * k * n < small_product && few_columns_product(a, b, c, m, k, n, mode)) return;
  large(a, b, c, m, k, n, mode);
}

}  // namespace

}  // namespace mxcalc
