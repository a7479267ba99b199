// How messages name quantities: a byte count in megabytes, a signal.
#pragma once

#include <string>

namespace mxcalc_cases {

// A byte count in megabytes for messages: "250.3 MB".
std::string megabytes(long long bytes);

// "SIGSEGV", or "signal N" for one without a common name.
std::string signal_name(int signal);

}  // namespace mxcalc_cases
