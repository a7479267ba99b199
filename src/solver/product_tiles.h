// The tile geometry the product kernels share: a 6 x 16 tile of the result
// stays in registers while the inner index runs, over a panel of 16 columns
// of the right factor. A tile at the right edge, narrower than a panel, is
// worked on in a full-width copy, so that the registers always hold whole
// panel rows.
#pragma once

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

}  // namespace mxcalc
