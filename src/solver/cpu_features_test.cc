// The processor's features as cpuid tells them here, against the compiler's
// own test of each (libgcc or compiler-rt): the kernels chosen from them must
// be the ones the processor can run.
#include "solver/cpu_features.h"
#include "solver/isa/target.h"

#include <gtest/gtest.h>

namespace {

#if MXCALC_HAS_CPUID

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

#else

TEST(CpuFeatures, AreAllAbsentWhereThereIsNoChoice) {
  const mxcalc::cpu_features& cpu = mxcalc::this_cpu();
  EXPECT_FALSE(cpu.avx2 || cpu.bmi1 || cpu.bmi2 || cpu.popcnt || cpu.slow_pdep_pext ||
               cpu.avx512f || cpu.avx512vnni || cpu.full_rate_512);
}

#endif

}  // namespace
