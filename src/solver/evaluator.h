// The expression evaluator: terms joined by "+" and "-", factors joined by "*",
// read one byte at a time with no look-ahead and computed while they are read.
// It iterates instead of nesting: the sum so far, the term in progress and one
// product are all it keeps, whatever the length of the expression. Stored
// matrices are read in place and never changed.
#pragma once

#include "io/byte_source.h"
#include "solver/matrix.h"

namespace mxcalc {

// The value of an expression: a buffer of its own when owned, else a stored
// matrix read in place.
struct eval_value {
  matrix_t value{};
  bool owned = false;
};

void release_value(eval_value& v);

// Evaluates the rest of the input, the whole expression. Returns 0 and fills
// *out; status_invalid on invalid input or a dimension mismatch;
// status_no_memory. *out is untouched on failure.
int eval_sum(byte_source& in, eval_value* out);

}  // namespace mxcalc
