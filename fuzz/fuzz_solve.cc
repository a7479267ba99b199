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

// One pass over the line: a regular expression matcher recurses once a
// character and overflows the stack on a product's long result.
static bool is_number(std::string_view s) {
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

static bool is_row(std::string_view row) {
  for (;;) {
    size_t gap = row.find(' ');
    if (!is_number(row.substr(0, gap))) return false;
    if (gap == std::string_view::npos) return true;
    row.remove_prefix(gap + 1);
  }
}

// "[]" or "[" rows "]" with rows split by "; " and numbers by " ", then a line end.
static bool is_result_line(std::string_view out) {
  if (out.size() < 3 || out.front() != '[' || out.substr(out.size() - 2) != "]\n") return false;
  std::string_view rows = out.substr(1, out.size() - 3);
  if (rows.empty()) return true;
  for (;;) {
    size_t split = rows.find("; ");
    if (!is_row(rows.substr(0, split))) return false;
    if (split == std::string_view::npos) return true;
    rows.remove_prefix(split + 2);
  }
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
