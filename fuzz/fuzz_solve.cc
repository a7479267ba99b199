// Any bytes through the solver in-process: either status 0 with exactly one
// result line in the output notation and nothing on the error stream, or
// status 100 with exactly the error message and nothing on the output.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "io/byte_source.h"
#include "io/output_sink.h"
#include "solver/solve.h"
#include "solver/solve_text.h"

static bool is_number(std::string_view s) {
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Whether every part of s between the separators is ok.
template <class Check>
static bool all_parts(std::string_view s, std::string_view separator, Check ok) {
  for (;;) {
    size_t at = s.find(separator);
    if (!ok(s.substr(0, at))) return false;
    if (at == std::string_view::npos) return true;
    s.remove_prefix(at + separator.size());
  }
}

// "[]" or "[" rows "]" with rows split by "; " and numbers by " ", then a line
// end; in one pass, since a regular expression matcher recurses once a
// character and overflows the stack on a product's long result.
static bool is_result_line(std::string_view out) {
  if (out.size() < 3 || out.front() != '[' || out.substr(out.size() - 2) != "]\n") return false;
  std::string_view rows = out.substr(1, out.size() - 3);
  return rows.empty() ||
         all_parts(rows, "; ", [](std::string_view row) { return all_parts(row, " ", is_number); });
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
