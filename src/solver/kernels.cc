#include "solver/kernels.h"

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

// Row by row, i-k-j: the inner loop runs over contiguous rows of b and c.
// Under wrap-around every order of the additions gives the same sums.
void multiply_add(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k, size_t n,
                  bool subtract) {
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

}  // namespace mxcalc
