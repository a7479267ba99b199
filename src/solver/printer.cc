#include "solver/printer.h"

#include <charconv>

namespace mxcalc {

void print_result(const matrix_t& m, output_sink& out) {
  sink_put(out, '[');
  const int32_t* value = m.data;
  for (int32_t r = 0; r < m.rows; ++r) {
    for (int32_t c = 0; c < m.cols; ++c) {
      char* at = sink_reserve(out, 12);  // a space and "-2147483648"
      if (r > 0 || c > 0) *at++ = ' ';
      out.len = static_cast<size_t>(std::to_chars(at, at + 11, *value++).ptr - out.buf);
    }
    if (r + 1 < m.rows) sink_put(out, ';');
  }
  sink_write(out, "]\n");
}

}  // namespace mxcalc
