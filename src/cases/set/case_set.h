// A case set: for each case NNN, the input NNN.in and its references NNN.out,
// NNN.err and NNN.status (the exit status as text); NNN.seed too for the cases
// made here, so each can be traced back to the generator. A made set is a
// function of its seed alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "solver/solve_text.h"

namespace mxcalc_cases {

// Seeds are nanosecond values, as the generator takes them from the clock.
inline constexpr uint32_t seed_count = 1000000000;

// The instance mxcalc -generate writes when the clock's nanoseconds are seed.
std::string instance_at(uint32_t seed);

// What mxcalc's solver gives for an input.
using reference = mxcalc::solve_outcome;
using mxcalc::solve_text;

// A change made to an instance on purpose, named in NNN.seed.
struct rewrite {
  const char* name;
  std::string (*apply)(std::string_view instance);
};

// The ways make breaks a case on purpose; each makes any instance invalid.
// make's sets are a function of their seed: this list only ever grows at
// its end, and make takes only these.
const std::vector<rewrite>& breakages();

// More breakages, and variations: changes that keep an instance valid but
// use a rule of the input that the generator's instances never do (a '+'
// sign, leading zeros, a line of blanks, a name defined again, values near
// the 32-bit limits). Tried only when a set is extended to catch mistakes.
const std::vector<rewrite>& more_breakages();
const std::vector<rewrite>& variations();

// The rewrite of any of the lists above named name, or nullptr.
const rewrite* rewrite_named(std::string_view name);
bool is_variation(std::string_view name);

struct make_options {
  uint32_t seed = 0;
  int count = 0;
  int invalid_percent = 0;     // of count, rounded down
  int no_result_percent = -1;  // of the valid cases, rounded down; -1: as the walk gives
};

struct made_case {
  uint32_t seed = 0;
  std::string broken;  // the breakage's name, or empty
  std::string varied;  // the variation's name, or empty
  std::string input;
  reference expected;
};

// Walks the seeds from options.seed on and takes instances, in that order,
// until the shares are met.
std::vector<made_case> make_cases(const make_options& options);

// Case names: numbered from 1, zero-padded to max(3, digits of count).
std::string case_name(int number, int count);

}  // namespace mxcalc_cases
