#include "solver/chunk_classes.h"

namespace mxcalc {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(MXCALC_PORTABLE)

bool chunk_classes_available() {
  static const bool yes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0 &&
           __builtin_cpu_supports("bmi2") != 0 && __builtin_cpu_supports("popcnt") != 0;
  }();
  return yes;
}

__attribute__((target("avx2"))) chunk_classes classify_chunk(const unsigned char* p) {
  return classify_chunk_inline(p);
}

__attribute__((target("popcnt"))) int chunk_bit_count(uint64_t x) {
  return __builtin_popcountll(x);
}

#else

bool chunk_classes_available() {
  return false;
}

chunk_classes classify_chunk(const unsigned char*) {
  return {};
}

int chunk_bit_count(uint64_t) {
  return 0;
}

#endif

}  // namespace mxcalc
