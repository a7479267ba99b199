// Text for XML and HTML, attributes and content alike.
#pragma once

#include <string>

namespace mxcalc_cases {

// Bytes they cannot carry become '?'.
std::string markup_escaped(const std::string& text);

// The same, as the pages write it.
inline std::string html(const std::string& text) {
  return markup_escaped(text);
}

// A number as a printf format writes it ("%.2f"), for the pages.
std::string printed(const char* format, double value);

}  // namespace mxcalc_cases
