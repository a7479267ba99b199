// The product of two matrices whose values all lie in -32768..32767, as the
// inputs of most exercises do: pmaddwd multiplies sixteen such pairs and adds
// them two by two in one instruction, twice the work of a 32-bit multiply.
#pragma once

#include <cstddef>
#include <cstdint>

#include "solver/product_kernel.h"

namespace mxcalc {

// c = a * b, c += a * b or c -= a * b, where a is m x k and b is k x n, as the
// product kernel takes them. Returns false, with c untouched, where it does
// not apply: a value of a or b out of 16 bits, a shape too small to gain, no
// AVX2 in the processor or the build, or no memory for the 16-bit copies.
bool multiply_add_short(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k,
                        size_t n, product_mode mode);

// Whether each of v[0..count) is a 16-bit signed value.
bool fits_in_16_bits(const uint32_t* v, size_t count);

}  // namespace mxcalc
