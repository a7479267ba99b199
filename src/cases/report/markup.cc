/*
 * Escapes text for markup byte by byte, and formats single numbers.
 */
#include "cases/report/markup.h"

#include <cstdio>

namespace mxcalc_cases {

std::string markup_escaped(const std::string& text) {
  std::string out;
  // Read as unsigned, so that bytes from 0x80 up do not compare as negative where char is signed.
  for (unsigned char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += (c < 0x20 && c != '\t' && c != '\n') || c >= 0x80 ? '?' : static_cast<char>(c);
    }
  }
  return out;
}

std::string printed(const char* format, double value) {
  // Longer results are cut to 47 characters; the format must take exactly one double.
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace mxcalc_cases
