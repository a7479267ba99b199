// Eight 32-bit lanes, the vector the tiled products and the square sums
// compute in: a compiler extension of GCC and Clang on every target, lowered
// to whatever vector registers the target (or the function's target
// attribute) has.
#pragma once

#include <cstdint>

namespace mxcalc {

typedef uint32_t lanes8 __attribute__((vector_size(32)));

}  // namespace mxcalc
