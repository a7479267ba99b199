// Seeds the platform's rand from the nanoseconds of the real-time clock; the
// seconds are not used. If the clock cannot be read the seed is 0.
#pragma once

namespace mxcalc {

void set_seed_time();

}  // namespace mxcalc
