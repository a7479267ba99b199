// Expressions over matrices that are all n x n, for one n from 1 to 4: the
// long expressions of small matrices. Each value is held zero-padded to
// 4 x 4 in two 8-lane registers, and every factor is multiplied into the
// term, the first one into the identity, so that the term's structure
// (where "*" goes on, where "+" or "-" ends it) takes no branch.
#pragma once

#include <cstdint>

#include "io/byte_source.h"

namespace mxcalc {

// n when every first definition in the table is n x n for one n from 1 to 4
// and this machine runs the evaluation below; else 0.
int uniform_square_size();

// Evaluates the rest of the input, the whole expression, as eval_sum does.
// Returns 0 and sets *out to the n x n result, a buffer of its own;
// status_invalid on invalid input; status_no_memory.
// REQUIRES: n == uniform_square_size() > 0.
int eval_square_sum(byte_cursor& in, int n, int32_t** out);

}  // namespace mxcalc
