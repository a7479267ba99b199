// Copy, negation, sum and product of matrices in 32-bit wrap-around
// arithmetic. An operation that fails checks before it allocates: *out is then
// untouched. A result's buffer belongs to the caller (std::free).
#pragma once

#include "solver/matrix.h"

namespace mxcalc {

// Returns 0, or status_no_memory.
int copy_matrix(const matrix_t& src, matrix_t* out);

void negate_matrix(matrix_t& m);

// Returns 0; status_invalid when cols or rows differ; status_no_memory.
int add_matrices(const matrix_t& left, const matrix_t& right, matrix_t* out);

// Returns 0; status_invalid when left.cols != right.rows; status_no_memory.
int multiply_matrices(const matrix_t& left, const matrix_t& right, matrix_t* out);

}  // namespace mxcalc
