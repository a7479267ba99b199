/*
 * Formats signal numbers and byte counts for messages, holding no state between calls.
 */
#include "cases/text/quantities.h"

#include <csignal>
#include <cstdio>

namespace mxcalc_cases {

// The table takes its numbers from <csignal>, since they can differ between systems; a number
// outside it, such as 0, gives "signal 0".
std::string signal_name(int signal) {
  static const struct {
    int number;
    const char* name;
  } names[] = {{SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},
               {SIGFPE, "SIGFPE"},   {SIGILL, "SIGILL"},   {SIGKILL, "SIGKILL"},
               {SIGTERM, "SIGTERM"}, {SIGPIPE, "SIGPIPE"}, {SIGINT, "SIGINT"},
               {SIGTRAP, "SIGTRAP"}, {SIGSYS, "SIGSYS"},   {SIGXCPU, "SIGXCPU"},
               {SIGXFSZ, "SIGXFSZ"}};
  for (const auto& n : names) {
    if (n.number == signal) return n.name;
  }
  return "signal " + std::to_string(signal);
}

std::string megabytes(long long bytes) {
  char text[40];
  // A megabyte here is 1 << 20 bytes: 1572864 gives "1.5 MB".
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
  return text;
}

}  // namespace mxcalc_cases
