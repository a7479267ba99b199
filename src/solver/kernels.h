// Element kernels on row-major buffers. Arithmetic is in uint32_t: wrap-around
// modulo 2^32 is what the solver computes, and signed overflow would be
// undefined behaviour.
#pragma once

#include <cstddef>
#include <cstdint>

#include "solver/product_kernel.h"

namespace mxcalc {

// Views a matrix's elements as the unsigned words the kernels compute on.
inline uint32_t* words(int32_t* p) {
  return reinterpret_cast<uint32_t*>(p);
}
inline const uint32_t* words(const int32_t* p) {
  return reinterpret_cast<const uint32_t*>(p);
}

// out[i] = a[i] + b[i], or a[i] - b[i] when subtract. out overlaps neither.
void add_elements(uint32_t* out, const uint32_t* a, const uint32_t* b, size_t n, bool subtract);

// acc[i] += x[i], or -= when subtract. acc and x do not overlap.
void add_into(uint32_t* acc, const uint32_t* x, size_t n, bool subtract);

// x[i] = -x[i].
void negate_elements(uint32_t* x, size_t n);

// c (m x n) = a (m x k) * b (k x n), or += or -=, as mode says. c must not
// overlap a or b.
void multiply_add(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k, size_t n,
                  product_mode mode);

}  // namespace mxcalc
