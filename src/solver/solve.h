// The reference solver: definition lines up to an empty line, then the
// expression up to the end of input; one result line, or the error message.
#pragma once

#include "io/byte_source.h"
#include "io/output_sink.h"

namespace mxcalc {

inline constexpr const char* invalid_input_message = "Error: Chybny vstup!\n";
inline constexpr const char* no_memory_message = "Error: out of memory\n";

// Returns 0 after the result line on out; 100 after the invalid-input message
// on err; 1 after an "Error: " line on err when memory ran out, the input
// could not be read (a read error wins over what the cut-off input looks
// like) or the result could not be written. Nothing reaches out unless the
// whole input was read and valid. The table is empty again on return.
int solve(byte_source& in, output_sink& out, output_sink& err);

}  // namespace mxcalc
