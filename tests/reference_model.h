// The plain model of the solver (src/cases/model/solver_model.h) without a
// mistake, for the differential tests: the literal nested evaluation with a
// private copy for every operand, the plain triple loop, and a byte-by-byte
// definition reader. Slow and recursive on purpose: keep the inputs small.
#pragma once

#include <string_view>

#include "test_support.h"

namespace mxcalc_test {

run_result reference_solve(std::string_view input);

// The plain integer read: returns true and the value, and in *used the bytes
// consumed (white space included on failure); the value wraps modulo 2^32.
bool reference_read_int(std::string_view text, long long* value, size_t* used);

}  // namespace mxcalc_test
