#include "solver/kernels.h"

#include "solver/kernel_table.h"

namespace mxcalc {

// The sign is applied as (b ^ mask) - mask, mask all ones to negate: no branch
// on it, since in a long expression "+" and "-" come in no order.
// The pointers do not overlap, so the loops vectorise without run-time checks.
void add_elements(uint32_t* __restrict out, const uint32_t* __restrict a,
                  const uint32_t* __restrict b, size_t n, bool subtract) {
  uint32_t mask = 0u - static_cast<uint32_t>(subtract);
  for (size_t i = 0; i < n; ++i) out[i] = a[i] + ((b[i] ^ mask) - mask);
}

void add_into(uint32_t* __restrict acc, const uint32_t* __restrict x, size_t n, bool subtract) {
  uint32_t mask = 0u - static_cast<uint32_t>(subtract);
  for (size_t i = 0; i < n; ++i) acc[i] += (x[i] ^ mask) - mask;
}

void negate_elements(uint32_t* x, size_t n) {
  for (size_t i = 0; i < n; ++i) x[i] = 0u - x[i];
}

void multiply_add(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k, size_t n,
                  product_mode mode) {
  kernels().product(a, b, c, m, k, n, mode);
}

}  // namespace mxcalc
