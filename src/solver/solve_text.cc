#include "solver/solve_text.h"

#include <mutex>

#include "io/byte_source.h"
#include "io/output_sink.h"
#include "solver/solve.h"

namespace mxcalc {

solve_outcome solve_text(std::string_view input) {
  // The solver keeps one matrix table for the process: one solve at a time
  // (the case tool's shrinks search in threads).
  static std::mutex one_at_a_time;
  std::lock_guard<std::mutex> lock(one_at_a_time);
  byte_source in = string_source(input);
  string_sink out, err;
  int status = solve(in, out.sink, err.sink);
  return {status, out.str(), err.str()};
}

}  // namespace mxcalc
