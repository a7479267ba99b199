// The random instance generator: definition lines for the matrices it
// introduces, an empty line and an expression over them. The same draws always
// give the same bytes.
#pragma once

#include "generator/draws.h"
#include "io/output_sink.h"

namespace mxcalc {

// Fisher-Yates from the end: count draws, the last of which changes nothing.
// A count of 0 or less takes no draw.
void shuffle_char(int count, char* items, draw_source& draws);
void shuffle(int count, int* items, draw_source& draws);

// Writes "N=[v v; v v]\n" with one draw per element, value (draw % 100) - 50.
// REQUIRES: rows >= 1, cols >= 1.
void print_matrix(char name, int rows, int cols, draw_source& draws, output_sink& out);

// Writes one instance. Nothing is allocated from the heap.
void generate_bonus(draw_source& draws, output_sink& out);

}  // namespace mxcalc
