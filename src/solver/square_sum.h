// Expressions over matrices that are all n x n, for one n from 1 to 4: the
// long expressions of small matrices. Each value is held zero-padded to
// 4 x 4 in two 8-lane registers, and every factor is multiplied into the
// term, the first one into the identity, so that the term's structure
// (where "*" goes on, where "+" or "-" ends it) takes no branch.
#pragma once

#include <cstdint>

#include "io/byte_source.h"

namespace mxcalc {

// n when every first definition in the table is n x n for one n from 1 to 4;
// else 0.
int uniform_square_size();

// The evaluation is kernels().eval_square_sum, where the row in use has one
// (kernel_table.h): it evaluates the rest of the input, the whole
// expression, as eval_sum does, and returns 0 and sets *out to the n x n
// result, a buffer of its own; status_invalid on invalid input;
// status_no_memory. It needs n == uniform_square_size() > 0.

}  // namespace mxcalc
