// What to say of a program that cannot be run as it was named: the mistakes
// newcomers make with a program's name.
#pragma once

#include <string>

namespace mxcalc_cases {

// " (did you mean ./solver?)" for a bare name that is a file in the
// working folder, which no search path holds; " (solver.c is C source:
// compile it first, e.g. cc -O2 -o solver solver.c)" for a source file;
// else empty.
std::string program_hint(const std::string& name);

}  // namespace mxcalc_cases
