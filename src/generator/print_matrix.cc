/*
 * Writes one line such as "A=[1 -2; 3 4]", drawing the entries row by row, so the order of the
 * loops decides which draw lands where.
 */
#include <charconv>

#include "generator/generator.h"

namespace mxcalc {

void print_matrix(char name, int rows, int cols, draw_source& draws, output_sink& out) {
  sink_put(out, name);
  sink_write(out, "=[");
  for (int r = 0; r < rows; ++r) {
    if (r > 0) sink_write(out, "; ");
    for (int c = 0; c < cols; ++c) {
      if (c > 0) sink_put(out, ' ');
      int value = draw_mod(draws, 100) - 50;
      // A draw of 0 gives -50, three characters, and 99 gives 49, so four bytes are enough.
      char* at = sink_reserve(out, 4);
      sink_commit(out, std::to_chars(at, at + 4, value).ptr);
    }
  }
  sink_write(out, "]\n");
}

}  // namespace mxcalc
