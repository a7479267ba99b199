/*
 * Each operation checks shapes, allocates a result, then runs an element kernel over the raw
 * words. Only data is read, never narrow, so a table entry must first come through
 * find_wide_matrix.
 */
#include "solver/matrix_arith.h"

#include <cstring>

#include "solver/kernels.h"
#include "solver/status.h"

namespace mxcalc {

static int allocate_result(int32_t rows, int32_t cols, matrix_t* out) {
  // Widened before multiplying: 65536 x 65536 elements would overflow a 32-bit product.
  int32_t* data = allocate_elements(int64_t{rows} * cols);
  if (data == nullptr) return status_no_memory;
  *out = matrix_t{data, cols, rows, 0};
  return status_ok;
}

int copy_matrix(const matrix_t& src, matrix_t* out) {
  if (allocate_result(src.rows, src.cols, out) != status_ok) return status_no_memory;
  std::memcpy(out->data, src.data, static_cast<size_t>(element_count(src)) * sizeof(int32_t));
  return status_ok;
}

void negate_matrix(matrix_t& m) {
  negate_elements(words(m.data), static_cast<size_t>(element_count(m)));
}

int add_matrices(const matrix_t& left, const matrix_t& right, matrix_t* out) {
  if (left.cols != right.cols || left.rows != right.rows) return status_invalid;
  if (allocate_result(left.rows, left.cols, out) != status_ok) return status_no_memory;
  add_elements(words(out->data), words(left.data), words(right.data),
               static_cast<size_t>(element_count(left)), false);
  return status_ok;
}

int multiply_matrices(const matrix_t& left, const matrix_t& right, matrix_t* out) {
  // Since rows and cols are zero only together, an inner size of 0 means both operands are 0x0,
  // and so is the result.
  if (left.cols != right.rows) return status_invalid;
  if (allocate_result(left.rows, right.cols, out) != status_ok) return status_no_memory;
  size_t m = static_cast<size_t>(left.rows), k = static_cast<size_t>(left.cols),
         n = static_cast<size_t>(right.cols);
  // The new buffer is uninitialised, so the product must overwrite it, not accumulate; being new,
  // it also overlaps neither operand.
  multiply_add(words(left.data), words(right.data), words(out->data), m, k, n,
               product_mode::overwrite);
  return status_ok;
}

}  // namespace mxcalc
