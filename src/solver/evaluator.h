// The expression evaluator: terms joined by "+" and "-", factors joined by "*",
// read one byte at a time with no look-ahead and computed while they are read.
// It iterates instead of nesting: the sum so far, the term in progress and one
// product are all it keeps, whatever the length of the expression. Stored
// matrices are read in place and never changed.
#pragma once

#include "io/byte_source.h"
#include "solver/matrix.h"

namespace mxcalc {

// A value out of the evaluator: its own buffer when owned, else a stored
// matrix read in place.
struct evaluated {
  matrix_t value{};
  bool owned = false;
};

void release_evaluated(evaluated& e);

// Evaluates the rest of the input. op is 0 at the top (left is then null),
// op_plus or op_minus to add the rest to left, negating its first term, or
// OP_END for left alone. Returns 0 and fills *out; status_invalid on invalid
// input or a dimension mismatch; status_no_memory. *out is untouched on
// failure.
int eval_sum(byte_source& in, const matrix_t* left, int op, evaluated* out);

}  // namespace mxcalc
