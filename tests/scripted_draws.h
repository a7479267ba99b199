// A draw source that returns a scripted list of draws and counts them. Running
// past the end of the script is recorded, so a test can fail on it.
#pragma once

#include <cstddef>
#include <vector>

#include "generator/draws.h"

namespace mxcalc_test {

struct scripted_draws {
  std::vector<int> script;
  int repeat = -1;  // returned once the script is spent, when >= 0
  size_t taken = 0;
  bool overrun = false;

  mxcalc::draw_source source() { return {next, this}; }

  static int next(void* ctx) {
    auto& self = *static_cast<scripted_draws*>(ctx);
    size_t i = self.taken++;
    if (i < self.script.size()) return self.script[i];
    if (self.repeat < 0) self.overrun = true;
    return self.repeat < 0 ? 0 : self.repeat;
  }
};

}  // namespace mxcalc_test
