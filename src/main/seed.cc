/*
 * Seeds rand for the whole process, so it must run before the first draw.
 */
#include "main/seed.h"

#include <cstdlib>
#include <ctime>

namespace mxcalc {

void set_seed_time() {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) now.tv_nsec = 0;
  std::srand(static_cast<unsigned>(now.tv_nsec));
}

}  // namespace mxcalc
