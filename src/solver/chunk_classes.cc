#include "solver/chunk_classes.h"

#include <cstring>

namespace mxcalc {

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(MXCALC_PORTABLE)

namespace {

// GCC and Clang vector extensions, and the movemask builtin.
typedef signed char bytes32 __attribute__((vector_size(32)));
typedef char movemask_input __attribute__((vector_size(32)));

__attribute__((target("avx2"), always_inline)) inline uint64_t mask_of(bytes32 lo, bytes32 hi) {
  auto low = static_cast<uint32_t>(__builtin_ia32_pmovmskb256((movemask_input)lo));
  auto high = static_cast<uint32_t>(__builtin_ia32_pmovmskb256((movemask_input)hi));
  return low | (uint64_t{high} << 32);
}

}  // namespace

bool chunk_classes_available() {
  static const bool yes = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0 && __builtin_cpu_supports("bmi") != 0 &&
           __builtin_cpu_supports("bmi2") != 0 && __builtin_cpu_supports("popcnt") != 0;
  }();
  return yes;
}

__attribute__((target("avx2"))) chunk_classes classify_chunk(const unsigned char* p) {
  bytes32 lo, hi;
  std::memcpy(&lo, p, sizeof lo);
  std::memcpy(&hi, p + 32, sizeof hi);
  chunk_classes c;
  c.digits = mask_of((lo >= '0') & (lo <= '9'), (hi >= '0') & (hi <= '9'));
  c.spaces = mask_of((lo == ' ') | ((lo >= '\t') & (lo <= '\r')),
                     (hi == ' ') | ((hi >= '\t') & (hi <= '\r')));
  c.minus = mask_of(lo == '-', hi == '-');
  c.signs = c.minus | mask_of(lo == '+', hi == '+');
  return c;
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
