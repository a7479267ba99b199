/*
 * Wraps rand as a draw source without a context, since its state is process-wide.
 */
#include <cstdlib>

#include "generator/draws.h"

namespace mxcalc {

static int next_rand(void*) {
  return std::rand();
}

draw_source platform_rand() {
  return draw_source{next_rand, nullptr};
}

}  // namespace mxcalc
