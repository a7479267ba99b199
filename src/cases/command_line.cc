/*
 * Reports setup errors with status 2 and parses option values strictly: the whole text must be a
 * number in range, and *value is written only on success.
 */
#include <cerrno>
#include <cstdlib>
#include <iostream>

#include "cases/commands.h"
#include "cases/terminal_text.h"

namespace mxcalc_cases {

int setup_error(const std::string& text) {
  std::cerr << "mxcalc-cases: " << terminal_safe(text, true) << "\n";
  return 2;
}

bool parse_count(const std::string& text, long min, long max, long* value) {
  // Twelve digits cannot overflow a 64-bit long, and allowing digits only rules out signs and
  // spaces.
  if (text.empty() || text.size() > 12 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  long v = std::strtol(text.c_str(), nullptr, 10);
  if (v < min || v > max) return false;
  *value = v;
  return true;
}

bool parse_seconds(const std::string& text, double* value) {
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos) return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text.c_str(), &end);
  // "1.2.3" stops strtod at the second dot, so *end is not the terminator; a lone "." converts
  // nothing and fails the same way.
  if (errno != 0 || *end != '\0' || !(v > 0) || v > 86400) return false;
  *value = v;
  return true;
}

}  // namespace mxcalc_cases
