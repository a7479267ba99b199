// Text for XML and HTML, attributes and content alike.
#pragma once

#include <string>

namespace mxcalc_cases {

// Bytes they cannot carry become '?'.
std::string markup_escaped(const std::string& text);

}  // namespace mxcalc_cases
