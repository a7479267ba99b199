/*
 * Holds what the commands share at their edges: messages that pass through terminal_safe on their
 * way to standard error, the flush that decides the final status, and two number parsers that
 * leave *value untouched when they refuse a text.
 */
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iostream>

#include "cases/cli/commands.h"
#include "cases/text/escaping.h"

namespace mxcalc_cases {

int setup_error(const std::string& text) {
  std::cerr << "mxcalc-cases: " << terminal_safe(text, true) << "\n";
  return 2;
}

void say_run_notes(const run_options& o, const run_setup& setup) {
  if (!setup.limits_note.empty() && o.cgroup != "off") {
    std::cerr << "mxcalc-cases: limits: per process, " << terminal_safe(setup.limits_note) << "\n";
  }
  if (!setup.note.empty() && o.isolation != isolation_mode::off) {
    std::cerr << "mxcalc-cases: " << terminal_safe(setup.note) << "\n";
  }
}

int finish_output() {
  return std::cout.flush() ? 0 : 128 + SIGPIPE;
}

bool parse_count(const std::string& text, long min, long max, long* value) {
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
  // The filter above has kept out signs, exponents, inf and nan. Here 1.2.3 fails because strtod
  // stops at the second dot, and 0 because it is not above zero; the ceiling is one day.
  if (errno != 0 || *end != '\0' || !(v > 0) || v > 86400) return false;
  *value = v;
  return true;
}

}  // namespace mxcalc_cases
