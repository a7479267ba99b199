#include "solver/kernels.h"

#include "solver/product_kernel.h"

namespace mxcalc {

void add_elements(uint32_t* out, const uint32_t* a, const uint32_t* b, size_t n, bool subtract) {
  if (subtract) {
    for (size_t i = 0; i < n; ++i) out[i] = a[i] - b[i];
  } else {
    for (size_t i = 0; i < n; ++i) out[i] = a[i] + b[i];
  }
}

void negate_elements(uint32_t* x, size_t n) {
  for (size_t i = 0; i < n; ++i) x[i] = 0u - x[i];
}

void multiply_add(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k, size_t n,
                  bool subtract) {
  best_kernel()(a, b, c, m, k, n, subtract);
}

}  // namespace mxcalc
