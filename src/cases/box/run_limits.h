// The limits of each run of a checked program.
#pragma once

#include <cstddef>

namespace mxcalc_cases {

// What a stream may hold at the least, unless --output-limit says.
inline constexpr size_t default_output_bytes = size_t{16} << 20;

struct run_limits {
  double cpu_seconds = 10;  // of the whole process tree
  double wall_seconds = 0;  // 0: three times cpu_seconds
  long memory_mb = 1024;    // each process's address space, less the box's /tmp; 0: none
  size_t output_bytes = default_output_bytes;  // a stream may hold this much, not more
  long processes = 64;                         // at once in a run; 0: no limit

  double wall() const { return wall_seconds > 0 ? wall_seconds : 3 * cpu_seconds; }
};

}  // namespace mxcalc_cases
