// Any bytes through the solver in-process: either status 0 with exactly one
// result line in the output notation and nothing on the error stream, or
// status 100 with exactly the error message and nothing on the output.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "io/byte_source.h"
#include "io/output_sink.h"
#include "solver/solve.h"
#include "solver/solve_text.h"

static bool is_result_line(const std::string& out) {
  static const std::regex line(R"(\[(-?\d+( -?\d+)*(; -?\d+( -?\d+)*)*)?\]\n)");
  return std::regex_match(out, line);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  mxcalc::solve_outcome o = mxcalc::solve_text(input);
  bool ok = o.status == 0
                ? o.err.empty() && is_result_line(o.out)
                : o.status == 100 && o.out.empty() && o.err == mxcalc::invalid_input_message;
  if (!ok) {
    std::fprintf(stderr, "bad outcome: status %d\nout: %s\nerr: %s\n", o.status, o.out.c_str(),
                 o.err.c_str());
    std::abort();
  }
  return 0;
}
