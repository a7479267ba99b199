// A draw source yields the generator's random numbers, one draw at a time. The
// program draws from the platform's rand; tests script the draws and count them.
#pragma once

namespace mxcalc {

struct draw_source {
  int (*next)(void* ctx) = nullptr;  // a non-negative value, as rand() returns
  void* ctx = nullptr;
};

inline int draw(draw_source& draws) {
  return draws.next(draws.ctx);
}

// A choice among m values: the remainder of one draw modulo m.
inline int draw_mod(draw_source& draws, int m) {
  return draw(draws) % m;
}

// Draws from std::rand, seeded elsewhere.
draw_source platform_rand();

}  // namespace mxcalc
