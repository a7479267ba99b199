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

static bool is_result_line(const std::string& out) {
  static const std::regex line(R"(\[(-?\d+( -?\d+)*(; -?\d+( -?\d+)*)*)?\]\n)");
  return std::regex_match(out, line);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  mxcalc::byte_source in = mxcalc::string_source(input);
  mxcalc::string_sink out, err;
  int status = mxcalc::solve(in, out.sink, err.sink);
  bool ok = status == 0
                ? err.str().empty() && is_result_line(out.str())
                : status == 100 && out.str().empty() && err.str() == mxcalc::invalid_input_message;
  if (!ok) {
    std::fprintf(stderr, "bad outcome: status %d\nout: %s\nerr: %s\n", status, out.str().c_str(),
                 err.str().c_str());
    std::abort();
  }
  return 0;
}
