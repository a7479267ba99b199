// The matrix product kernel, c = a * b, c += a * b or c -= a * b, in every variant the
// machine can run. Under wrap-around every order of the additions gives the
// same sums, so the kernel is free to block and vectorise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mxcalc {

// What the product does with c: c = a * b, c += a * b or c -= a * b.
enum class product_mode { overwrite, add, subtract };

using product_kernel = void (*)(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m,
                                size_t k, size_t n, product_mode mode);

// A product taken only where it pays: false, with c untouched, where not.
using product_try_function = bool(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m,
                                  size_t k, size_t n, product_mode mode);

// The kernels themselves are rows of the kernel table (kernel_table.h):
// kernels().product.

}  // namespace mxcalc
