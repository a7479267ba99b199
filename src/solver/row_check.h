// Checks the rows of a definition without reading their values: a later
// definition of a defined name is never used, but must be valid all the same.
// It accepts exactly what the full reader accepts.
#pragma once

#include <cstdint>

#include "io/byte_source.h"

namespace mxcalc {

// Reads the rows after '[' up to and including ']', counting the numbers of
// each row as the integer reads would take them. Returns 0 and sets *cols and
// *rows (the count of rows read); status_invalid where the full reader fails.
int check_rows(byte_source& in, int64_t* cols, int64_t* rows);

}  // namespace mxcalc
