#include "solver/cpu_features.h"
#include "solver/isa/target.h"

#if MXCALC_HAS_CPUID
#include <cpuid.h>

#include <cstdint>
#include <cstring>
#endif

namespace mxcalc {

namespace {

#if MXCALC_HAS_CPUID

// XCR0: bits 1 and 2, whether the system saves SSE and AVX state on a switch.
uint64_t enabled_state() {
  uint32_t low, high;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return uint64_t{high} << 32 | low;
}

cpu_features ask() {
  cpu_features f;
  unsigned eax, ebx, ecx, edx;
  if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) return f;
  unsigned max_leaf = eax;
  char vendor[12];
  std::memcpy(vendor, &ebx, 4);
  std::memcpy(vendor + 4, &edx, 4);
  std::memcpy(vendor + 8, &ecx, 4);
  bool amd =
      std::memcmp(vendor, "AuthenticAMD", 12) == 0 || std::memcmp(vendor, "HygonGenuine", 12) == 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return f;
  unsigned family = (eax >> 8) & 0xF;
  if (family == 0xF) family += (eax >> 20) & 0xFF;
  f.popcnt = (ecx >> 23) & 1;
  bool os_saves_ymm = ((ecx >> 27) & 1) != 0 && (enabled_state() & 6) == 6;  // OSXSAVE
  bool avx = ((ecx >> 28) & 1) != 0 && os_saves_ymm;
  if (max_leaf >= 7) {
    __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx);
    f.avx2 = avx && ((ebx >> 5) & 1) != 0;
    f.bmi1 = (ebx >> 3) & 1;
    f.bmi2 = (ebx >> 8) & 1;
  }
  f.slow_pdep_pext = amd && family >= 0x15 && family < 0x19;
  return f;
}

#else

cpu_features ask() {
  return {};
}

#endif

}  // namespace

const cpu_features& this_cpu() {
  static const cpu_features features = ask();
  return features;
}

}  // namespace mxcalc
