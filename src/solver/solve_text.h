// The solver on a string, in-process: what the case tool, the tests and the
// fuzz targets all ask of it.
#pragma once

#include <string>
#include <string_view>

namespace mxcalc {

struct solve_outcome {
  int status = 0;
  std::string out, err;
};

solve_outcome solve_text(std::string_view input);

}  // namespace mxcalc
