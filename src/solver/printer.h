// The result line: "[1 2; 3 4]\n", values in decimal, "[]\n" without rows.
#pragma once

#include "io/output_sink.h"
#include "solver/matrix.h"

namespace mxcalc {

void print_result(const matrix_t& m, output_sink& out);

}  // namespace mxcalc
