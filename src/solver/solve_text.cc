/*
 * Presents a string as the solver's input and collects its output and error text in memory beside
 * the status.
 */
#include "solver/solve_text.h"

#include "io/byte_source.h"
#include "io/output_sink.h"
#include "solver/solve.h"

namespace mxcalc {

solve_outcome solve_text(std::string_view input) {
  byte_source in = string_source(input);
  string_sink out, err;
  int status = solve(in, out.sink, err.sink);
  return {status, out.str(), err.str()};
}

}  // namespace mxcalc
