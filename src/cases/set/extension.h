// Cases that catch the typical mistakes a set does not (audit --extend,
// make --catch-all). The walk goes on through the seeds as make's does and
// tries each instance as it is, with each breakage and with each variation;
// it keeps a case only when it catches a mistake no case before it caught.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cases/model/solver_model.h"
#include "cases/set/case_set.h"

namespace mxcalc_cases {

// Whether a case with input and its references tells a solver with the
// mistake from a correct one.
bool catches(std::string_view input, const reference& expected, mistake m);

// The mistakes that a case can catch and none of the set's does.
std::vector<mistake> not_caught(const std::vector<std::string>& inputs,
                                const std::vector<reference>& expected);

struct extension {
  std::vector<made_case> cases;  // each catches one of uncaught that those before it do not
  std::vector<mistake> left;     // of uncaught, what no case found catches
  uint32_t seeds = 0;            // how many seeds the walk took
};

// The seeds a walk takes at most: on the machines this runs on, some ten
// seconds; the rare mistakes are caught within a few hundred.
inline constexpr uint32_t extension_seeds = 20000;

// The most cases make --catch-all adds.
inline constexpr int catch_all_most = 100;

// Up to most cases, walked from seed first on, for the mistakes uncaught.
extension catching_cases(uint32_t first, const std::vector<mistake>& uncaught, int most);

// The mistakes' names, comma-separated.
std::string mistake_names(const std::vector<mistake>& list);

}  // namespace mxcalc_cases
