// The buffer a definition's values are read into: it doubles as it fills,
// its pages mapped ahead; a large one whose values all fit in 16 bits is
// narrowed in place, later values passing through a small staging area,
// until a value that does not fit widens them all again.
#pragma once

#include <cstdint>

namespace mxcalc {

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

// The values of one definition, all rows one after the other, read into data.
// A large buffer whose values all fit in 16 bits moves them to narrow, in
// place; data is then a small staging area of its own, moved on to narrow
// each time it fills, until a value that does not fit widens them all again.
struct definition_values {
  int32_t* data = nullptr;
  int64_t size = 0;
  int64_t cap = 0;
  int64_t mapped = 0;  // values whose pages were mapped ahead
  int16_t* narrow = nullptr;
  int64_t narrow_size = 0;
  int64_t narrow_cap = 0;
};

// The values read so far, narrow and staged.
int64_t values_read(const definition_values& buf);

// Frees what buf still owns.
void release(definition_values& buf);

// Room for at least one more value in buf.data: the staging area moved on,
// or the wide buffer's next pages mapped and, when full, the buffer grown.
// Returns status_ok or status_no_memory.
int make_room(definition_values& buf);

// Doubles a full buffer, or narrows one that reached the narrowing size.
int grow(definition_values& buf);

// Moves the staged values on to the narrow ones, or all to wide ones.
int unstage(definition_values& buf);

}  // namespace mxcalc
