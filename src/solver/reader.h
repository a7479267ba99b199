// The definition reader: one matrix a line, up to an empty line (or one of
// blanks), each appended to the table.
#pragma once

#include <cstdint>

#include "io/byte_source.h"

namespace mxcalc {

// Reads definition lines into the table up to and including the empty line.
// Returns 0, status_invalid or status_no_memory; a line that fails is not stored.
int read_definitions(byte_source& in);

// A definition is kept in 16 bits once its buffer would grow to hold this
// many values and those read so far all fit; from then on its values are
// read staged_values (at most max_staged_values) at a time and narrowed.
// Tests lower both to reach every path with small inputs.
struct narrow_settings {
  int64_t values;
  int64_t staged_values;
};
inline constexpr int64_t max_staged_values = 4096;
inline constexpr narrow_settings default_narrow_settings{int64_t{4} << 20, max_staged_values};
void set_narrow_settings(narrow_settings settings);

}  // namespace mxcalc
