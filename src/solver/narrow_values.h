// Values kept in 16 bits. A large stored matrix whose values all fit in 16
// bits takes half the memory, and half the fresh pages to fault in, for as
// long as it is only stored and printed; it is widened, in place, once it
// takes part in arithmetic.
#pragma once

#include <cstdint>

namespace mxcalc {

// Rewrites the count 32-bit values at buf as 16-bit ones in the first half of
// the same bytes, in order. Each value must fit in 16 bits.
void narrow_in_place(void* buf, int64_t count);

// Writes the count values at from as 16-bit ones at to, in one pass, and
// returns whether all of them fit (those that do not are cut to 16 bits).
bool narrow_values(const int32_t* from, int64_t count, int16_t* to);

// The reverse of narrow_in_place: the count 16-bit values at buf become 32-bit ones in place;
// buf must have room for count 32-bit values.
void widen_in_place(void* buf, int64_t count);

}  // namespace mxcalc
