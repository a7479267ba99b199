// The tile geometry the product kernels share: a 6 x 16 tile of the result
// stays in registers while the inner index runs, over a panel of 16 columns
// of the right factor. A tile at the right edge, narrower than a panel, is
// worked on in a full-width copy, so that the registers always hold whole
// panel rows.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mxcalc {

inline constexpr size_t tile_rows = 6;
inline constexpr size_t tile_cols = 16;

// Copies the first w columns of h rows of c (row stride ldc) into edge, rows
// of tile_cols values.
inline void copy_to_edge(const uint32_t* c, size_t ldc, size_t h, size_t w, uint32_t* edge) {
  for (size_t r = 0; r < h; ++r)
    std::memcpy(edge + r * tile_cols, c + r * ldc, w * sizeof(uint32_t));
}

// The reverse: the first w columns of h rows of edge back into c.
inline void copy_from_edge(const uint32_t* edge, size_t h, size_t w, uint32_t* c, size_t ldc) {
  for (size_t r = 0; r < h; ++r)
    std::memcpy(c + r * ldc, edge + r * tile_cols, w * sizeof(uint32_t));
}

// Walks the m x n result c tile by tile, a strip of tile_cols columns at a
// time: body.pack(j0, w) as strip [j0, j0 + w) begins, then body.tile(h, i0,
// out, ldo) for each of its tiles of h rows from row i0, out pointing into c
// or, in a partial strip, into a full-width copy. The walk has no target of
// its own, so that every row's products share it; body's members carry the
// row's target and are inlined into the row's function that calls the walk.
template <class Body>
inline __attribute__((always_inline)) void walk_tiles(Body& body, uint32_t* c, size_t m, size_t n) {
  uint32_t edge[tile_rows * tile_cols];
  for (size_t j0 = 0; j0 < n; j0 += tile_cols) {
    size_t w = std::min(tile_cols, n - j0);
    body.pack(j0, w);
    for (size_t i0 = 0; i0 < m; i0 += tile_rows) {
      size_t h = std::min(tile_rows, m - i0);
      uint32_t* c_tile = c + i0 * n + j0;
      if (w == tile_cols) {
        body.tile(h, i0, c_tile, n);
        continue;
      }
      copy_to_edge(c_tile, n, h, w, edge);
      body.tile(h, i0, edge, tile_cols);
      copy_from_edge(edge, h, w, c_tile, n);
    }
  }
}

}  // namespace mxcalc
