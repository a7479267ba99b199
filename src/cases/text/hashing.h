// FNV-1a, 64 bits: the one hash of the tool's fingerprints and keys (a
// set's files and cases, a submission's content, a grade's options, the
// texts a shrink has tried). It tells apart what changed, by chance only
// fails to; it is no defence against a forger.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace mxcalc_cases {

inline constexpr uint64_t fnv_start = 14695981039346656037ull;

// The hash of bytes, going on from hash.
inline uint64_t fnv1a(std::string_view bytes, uint64_t hash = fnv_start) {
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// A hash as the files and reports write it: 16 hexadecimal digits.
inline std::string hex_digits(uint64_t hash) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

}  // namespace mxcalc_cases
