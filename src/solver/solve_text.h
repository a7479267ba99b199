// The solver on a string, in-process: what the case tool, the tests and the
// fuzz targets all ask of it.
#pragma once

#include <string>
#include <string_view>

namespace mxcalc {

// A run's exit status and both of its streams: the one record of them,
// for the solver, the case tool's references and the tests alike.
struct solve_outcome {
  int status = 0;
  std::string out, err;
  bool operator==(const solve_outcome&) const = default;
};

// Safe to call from several threads: they take turns.
solve_outcome solve_text(std::string_view input);

}  // namespace mxcalc
