#include "solver/cpu_features.h"
#include "solver/isa/target.h"

#if MXCALC_HAS_CPUID
#include <cpuid.h>

#include <cstdint>
#include <cstring>
#endif
#if MXCALC_HAS_CPUID && defined(__APPLE__)
#include <sys/sysctl.h>
#endif

namespace mxcalc {

bool zmm_state_saved(unsigned long long xcr0, int system_answer) {
  if (system_answer >= 0) return system_answer == 1;
  return (xcr0 & 0xE6) == 0xE6;
}

bool system_allows(bool cpuid_bit, int system_answer) {
  return cpuid_bit && system_answer != 0;
}

namespace {

#if MXCALC_HAS_CPUID

// The system's answer to whether it offers a feature, where it gives one:
// macOS's sysctl hw.optional.NAME (1 or 0); -1 where there is none.
int system_answer(const char* name) {
#if defined(__APPLE__)
  char key[64] = "hw.optional.";
  std::strncat(key, name, sizeof key - std::strlen(key) - 1);
  int value = 0;
  size_t size = sizeof value;
  if (sysctlbyname(key, &value, &size, nullptr, 0) == 0 && size == sizeof value) {
    return value != 0 ? 1 : 0;
  }
#else
  (void)name;
#endif
  return -1;
}

// XCR0: bits 1 and 2, whether the system saves SSE and AVX state on a switch;
// 5 to 7, the mask registers and the upper halves of all 32 zmm registers.
uint64_t enabled_state() {
  uint32_t low, high;
  __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return uint64_t{high} << 32 | low;
}

// The processors known to run 512-bit operations at full rate without
// lowering the clock. Any other with AVX-512 VNNI and VL takes the 256-bit
// row; Skylake-X and Cascade Lake (no VBMI, a clock drop) stay on AVX2.
bool runs_512_at_full_rate(bool amd, unsigned family, unsigned model) {
  static const struct {
    bool amd;
    unsigned family, first_model, last_model;
  } allowed[] = {
      // AMD Zen 5 server parts (family 1Ah, models 00h-1Fh): zmm
      // multiply-adds at twice the ymm rate (docs/design.md). Zen 4 (19h)
      // splits zmm in two halves, and mobile Zen 5 (1Ah, 20h and on) has a
      // 256-bit datapath: left out.
      {true, 0x1A, 0x00, 0x1F},
  };
  for (const auto& a : allowed) {
    if (a.amd == amd && a.family == family && model >= a.first_model && model <= a.last_model) {
      return true;
    }
  }
  return false;
}

// Every x86-64 processor has cpuid, so each leaf is asked once, not after a
// second question for the highest leaf as __get_cpuid does: under a
// hypervisor each cpuid traps (6.4 us on the development machine).
cpu_features ask() {
  cpu_features f;
  unsigned eax, ebx, ecx, edx;
  __cpuid(0, eax, ebx, ecx, edx);
  unsigned max_leaf = eax;
  char vendor[12];
  std::memcpy(vendor, &ebx, 4);
  std::memcpy(vendor + 4, &edx, 4);
  std::memcpy(vendor + 8, &ecx, 4);
  bool amd =
      std::memcmp(vendor, "AuthenticAMD", 12) == 0 || std::memcmp(vendor, "HygonGenuine", 12) == 0;
  if (max_leaf < 1) return f;
  __cpuid(1, eax, ebx, ecx, edx);
  unsigned family = (eax >> 8) & 0xF;
  unsigned model = (eax >> 4) & 0xF;
  if (family == 0xF) family += (eax >> 20) & 0xFF;
  if (family >= 0xF) model |= ((eax >> 16) & 0xF) << 4;
  f.popcnt = (ecx >> 23) & 1;
  bool os_saves_ymm = ((ecx >> 27) & 1) != 0 && (enabled_state() & 6) == 6;  // OSXSAVE
  bool avx = ((ecx >> 28) & 1) != 0 && os_saves_ymm;
  if (max_leaf >= 7) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    f.avx2 = avx && ((ebx >> 5) & 1) != 0;
    f.bmi1 = (ebx >> 3) & 1;
    f.bmi2 = (ebx >> 8) & 1;
    int zmm_answer = system_answer("avx512f");
    bool os_saves_zmm = os_saves_ymm && zmm_state_saved(enabled_state(), zmm_answer);
    f.avx512f = os_saves_zmm && ((ebx >> 16) & 1) != 0;
    auto bit = [&](unsigned reg, int at, const char* name) {
      return f.avx512f && system_allows(((reg >> at) & 1) != 0, system_answer(name));
    };
    f.avx512ifma = bit(ebx, 21, "avx512ifma");
    f.avx512bw = bit(ebx, 30, "avx512bw");
    f.avx512vl = bit(ebx, 31, "avx512vl");
    f.avx512vbmi = bit(ecx, 1, "avx512vbmi");
    f.avx512vbmi2 = bit(ecx, 6, "avx512vbmi2");
    f.avx512vnni = bit(ecx, 11, "avx512vnni");
  }
  f.full_rate_512 = f.avx512f && runs_512_at_full_rate(amd, family, model);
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
