// The processor's features as cpuid tells them here, against the compiler's
// own test of each (libgcc or compiler-rt): the kernels chosen from them must
// be the ones the processor can run.
#include "solver/cpu_features.h"
#include "solver/isa/target.h"

#include <gtest/gtest.h>

namespace {

// The system's word on the AVX-512 state against XCR0's: macOS enables the
// state lazily (XCR0 "off" before the first use) and answers by sysctl.
TEST(CpuFeatures, TheSystemsAnswerOnTheZmmStateWinsOverXcr0) {
  const unsigned long long lazy = 0x7, full = 0xE7;
  struct {
    unsigned long long xcr0;
    int answer;  // -1: none
    bool saved;
  } rows[] = {
      {full, -1, true},  {lazy, -1, false},  // no system answer: XCR0
      {lazy, 1, true},   {full, 0, false},   // the system's answer
      {0xE3, -1, false},                     // no AVX state saved
  };
  for (const auto& r : rows) {
    EXPECT_EQ(mxcalc::zmm_state_saved(r.xcr0, r.answer), r.saved) << r.xcr0 << " " << r.answer;
  }
  EXPECT_TRUE(mxcalc::system_allows(true, -1));
  EXPECT_TRUE(mxcalc::system_allows(true, 1));
  EXPECT_FALSE(mxcalc::system_allows(true, 0));
  EXPECT_FALSE(mxcalc::system_allows(false, 1));
}

#if MXCALC_HAS_CPUID && MXCALC_HAS_CPU_SUPPORTS
// Where the compiler's runtime has its own tests (zig's for macOS has none;
// on macOS they would read the lazily enabled AVX-512 state as off).

TEST(CpuFeatures, AgreeWithTheCompilersOwnTests) {
  __builtin_cpu_init();
  const mxcalc::cpu_features& cpu = mxcalc::this_cpu();
  EXPECT_EQ(cpu.avx2, __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(cpu.bmi1, __builtin_cpu_supports("bmi") != 0);
  EXPECT_EQ(cpu.bmi2, __builtin_cpu_supports("bmi2") != 0);
  EXPECT_EQ(cpu.popcnt, __builtin_cpu_supports("popcnt") != 0);
  EXPECT_EQ(cpu.avx512f, __builtin_cpu_supports("avx512f") != 0);
  EXPECT_EQ(cpu.avx512bw, __builtin_cpu_supports("avx512bw") != 0);
  EXPECT_EQ(cpu.avx512vl, __builtin_cpu_supports("avx512vl") != 0);
  EXPECT_EQ(cpu.avx512vnni, __builtin_cpu_supports("avx512vnni") != 0);
  EXPECT_EQ(cpu.avx512vbmi, __builtin_cpu_supports("avx512vbmi") != 0);
  EXPECT_EQ(cpu.avx512vbmi2, __builtin_cpu_supports("avx512vbmi2") != 0);
  EXPECT_EQ(cpu.avx512ifma, __builtin_cpu_supports("avx512ifma") != 0);
  if (__builtin_cpu_is("intel") || __builtin_cpu_is("znver3")) {
    EXPECT_FALSE(cpu.full_rate_512) << "not on the allow-list";
  }
  if (__builtin_cpu_is("znver1") || __builtin_cpu_is("znver2")) {
    EXPECT_TRUE(cpu.slow_pdep_pext);
  }
  if (__builtin_cpu_is("intel") || __builtin_cpu_is("znver3")) {
    EXPECT_FALSE(cpu.slow_pdep_pext);
  }
}

#elif !MXCALC_HAS_CPUID

TEST(CpuFeatures, AreAllAbsentWhereThereIsNoChoice) {
  const mxcalc::cpu_features& cpu = mxcalc::this_cpu();
  // Joined by "or", so one true flag among these fails the test.
  EXPECT_FALSE(cpu.avx2 || cpu.bmi1 || cpu.bmi2 || cpu.popcnt || cpu.slow_pdep_pext ||
               cpu.avx512f || cpu.avx512vnni || cpu.full_rate_512);
}

#endif

}  // namespace
