// The instance that the generator writes when it is seeded with seed, as
// set_seed_time seeds it from the clock's nanoseconds.
#pragma once

#include <cstdint>
#include <string>

namespace mxcalc {

std::string instance_of_seed(uint32_t seed);

}  // namespace mxcalc
