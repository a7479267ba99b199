// The tokens of an expression, read one byte at a time with no look-ahead:
// names, after blanks, and the operators that follow them, after white
// space. Shared by every evaluator, so that all read the same grammar.
#pragma once

#include "io/byte_source.h"
#include "solver/matrix.h"
#include "solver/status.h"

namespace mxcalc {

// What ends an operand: the operator codes, OP_END at the end of input, or
// status_invalid for any other byte. No failure status has these values.
inline constexpr int op_plus = '+';
inline constexpr int op_minus = '-';
inline constexpr int op_times = '*';  // read inside a term only
inline constexpr int OP_END = -2;

// Reads a name (after blanks) and finds its first definition, its values
// widened if they are narrow, unless may_be_narrow. Returns 0 and sets *out;
// status_invalid when nothing has that name; status_no_memory.
[[gnu::always_inline]] inline int load_operand(byte_cursor& in, const matrix_t** out,
                                               bool may_be_narrow = false) {
  int c = next_byte(in);
  while (c == ' ' || c == '\t') c = next_byte(in);
  const matrix_t* found = find_matrix(c);
  if (found == nullptr) return status_invalid;
  if (found->narrow != nullptr && !may_be_narrow) return find_wide_matrix(c, out);
  *out = found;
  return status_ok;
}

// Reads what follows a name: skips white space, returns op_times, op_plus,
// op_minus, OP_END, or status_invalid for any other byte.
[[gnu::always_inline]] inline int read_operator(byte_cursor& in) {
  int c = next_byte(in);
  while (c == ' ' || c == '\t' || c == '\n') c = next_byte(in);
  switch (c) {
    case '*':
      return op_times;
    case '+':
      return op_plus;
    case '-':
      return op_minus;
    case end_of_input:
      return OP_END;
    default:
      return status_invalid;
  }
}

}  // namespace mxcalc
