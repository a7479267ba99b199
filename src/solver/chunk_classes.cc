#include "solver/chunk_classes.h"

#include "solver/cpu_features.h"

namespace mxcalc {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(MXCALC_PORTABLE)

bool chunk_classes_available() {
  const cpu_features& cpu = this_cpu();
  return cpu.avx2 && cpu.bmi1 && cpu.bmi2 && cpu.popcnt;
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
