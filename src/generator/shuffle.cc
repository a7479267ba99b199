/*
 * Shuffles an array in place from the back, with one draw for each item.
 */
#include <utility>

#include "generator/generator.h"

namespace mxcalc {

template <typename T>
static void shuffle_items(int count, T* items, draw_source& draws) {
  // The item swapped into n - 1 is final. The round with n = 1 moves nothing but still takes a
  // draw, so dropping it would shift what later draws give.
  for (int n = count; n >= 1; --n) {
    int j = draw_mod(draws, n);
    std::swap(items[n - 1], items[j]);
  }
}

void shuffle_char(int count, char* items, draw_source& draws) {
  shuffle_items(count, items, draws);
}

void shuffle(int count, int* items, draw_source& draws) {
  shuffle_items(count, items, draws);
}

}  // namespace mxcalc
