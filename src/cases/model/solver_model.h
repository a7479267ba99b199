// A plain, slow and clearly written model of the solver, and the mistakes
// students typically make, each a switch of it: with no mistake it gives
// mxcalc's bytes and status on every input (the differential tests hold it
// to that); with one it answers as a solver with that mistake would. The
// literal nested evaluation with a private copy of every operand, the plain
// triple loop, a byte-by-byte definition reader: keep the inputs small.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "solver/solve_text.h"

namespace mxcalc_cases {

enum class mistake {
  none,
  star_as_plus,          // '*' binds no tighter than '+' and '-'
  minus_next_factor,     // a '-' negates the next factor only, not the term
  minus_negates_rest,    // a '-' negates all that follows it: A-B+C as A-(B+C)
  last_definition_wins,  // of a name defined twice, the last
  saturating,            // arithmetic saturates at the 32-bit range
  wide,                  // 64-bit values and arithmetic, no 32-bit wrap-around
  mismatched_accepted,   // a sum or product of mismatched dimensions goes on
  blank_line_continues,  // a line of only blanks does not end the definitions
  undefined_is_zero,     // an undefined name is a 1 x 1 zero matrix
  ragged_rows,           // rows of unequal length, padded with zeros
  trailing_accepted,     // what follows a complete expression is ignored
  error_on_stdout,       // the error text on standard output
  status_one,            // status 1 after an error, not 100
  partial_result,        // "[" printed before an error in the expression
  no_final_newline,      // the result line without its newline
  comma_separators,      // elements separated by ", "
  plus_sign_rejected,    // a number's '+' sign refused
  leading_zero_octal,    // a number with a leading zero read as octal
};

struct mistake_info {
  mistake kind;
  const char* name;         // "last-definition-wins"
  const char* description;  // "the last definition of a name wins"
  // Why no input tells it from a correct solver, or nullptr where one does.
  const char* uncatchable = nullptr;
};

// Every mistake but none, in the order above: the one table of them.
const std::vector<mistake_info>& mistakes();
const mistake_info& info_of(mistake m);

// What a solver with the mistake prints and returns for input.
mxcalc::solve_outcome model_solve(std::string_view input, mistake m = mistake::none);

// The plain integer read of the solver: true and the value (wrapped modulo
// 2^32), *used the bytes taken (the white space before a failure too).
bool model_read_int(std::string_view text, long long* value, size_t* used);

}  // namespace mxcalc_cases
