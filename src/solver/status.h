// Results inside the solver are plain integers; nothing is thrown.
#pragma once

namespace mxcalc {

inline constexpr int status_ok = 0;
inline constexpr int status_invalid = -1;     // invalid input: the one error message, status 100
inline constexpr int status_no_memory = -3;   // a matrix could not be allocated
inline constexpr int status_read_error = -4;  // the input could not be read

}  // namespace mxcalc
