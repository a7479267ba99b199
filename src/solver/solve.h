// The reference solver: definition lines up to an empty line, then the
// expression up to the end of input; one result line, or the error message.
#pragma once

#include "io/byte_source.h"
#include "io/output_sink.h"

namespace mxcalc {

inline constexpr const char* invalid_input_message = "Error: Chybny vstup!\n";
inline constexpr const char* no_memory_message = "Error: out of memory\n";

// Returns 0 after the result line on out; 100 after the invalid-input message
// on err; 1 after the out-of-memory message on err. Nothing reaches out unless
// the whole input was valid. The table is empty again on return.
int solve(byte_source& in, output_sink& out, output_sink& err);

// Reads definition lines into the table up to and including the empty line.
// Returns 0, status_invalid or status_no_memory; a line that fails is not stored.
int read_definitions(byte_source& in);

}  // namespace mxcalc
