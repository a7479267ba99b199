// What every command that runs the program takes from its command line:
// the limits, the isolation, where the limits are counted, what the box
// shows and hides, and the program.
#pragma once

#include <string>
#include <vector>

#include "cases/box/run_limits.h"

namespace mxcalc_cases {

enum class isolation_mode { automatic, on, off };

struct run_options {
  std::string command = "check";  // for messages
  run_limits limits;
  long output_mb = 0;  // --output-limit; 0: from the references
  isolation_mode isolation = isolation_mode::automatic;
  std::string cgroup;               // --cgroup: "" (auto), "off", or a cgroup v2 folder
  std::vector<std::string> allow;   // folders the box shows besides the program's
  std::vector<std::string> hidden;  // files it never shows (the set's folder, the reports)
  std::string init;                 // the runs' init; empty: the one installed with this program
  std::string workdir;              // the writable folder the runs work in; empty: a fresh one
  std::vector<std::string> program;
  std::vector<std::string> words;  // the options above as given, for a line that repeats them
};

// The output limit: --output-limit's, else the larger of the default and
// twice the largest reference (so that a right answer always fits).
inline size_t output_limit(const run_options& o, size_t largest_reference) {
  if (o.output_mb > 0) return static_cast<size_t>(o.output_mb) << 20;
  return default_output_bytes > 2 * largest_reference ? default_output_bytes
                                                      : 2 * largest_reference;
}

}  // namespace mxcalc_cases
