// The definition reader: one matrix a line, up to an empty line (or one of
// blanks), each appended to the table.
#pragma once

#include <cstdint>

#include "io/byte_source.h"

namespace mxcalc {

// Reads definition lines into the table up to and including the empty line.
// Returns 0, status_invalid or status_no_memory; a line that fails is not stored.
int read_definitions(byte_source& in);

}  // namespace mxcalc
