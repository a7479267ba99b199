/*
 * Seeds the process-wide rand, then runs the generator on it into a string, so a call restarts the
 * sequence for every other user of rand.
 */
#include "generator/instance_of_seed.h"

#include <cstdlib>

#include "generator/generator.h"
#include "io/output_sink.h"

namespace mxcalc {

std::string instance_of_seed(uint32_t seed) {
  std::srand(seed);
  draw_source draws = platform_rand();
  string_sink out;
  generate_bonus(draws, out.sink);
  return out.str();
}

}  // namespace mxcalc
