// Which instruction-set variants this build compiles, and the attributes that
// compile a function for one: the one place that says so. A variant's code is
// built where its predicate holds; which variant runs is chosen at run time,
// in one place (kernel_table.h).
#pragma once

// x86-64 with GCC or Clang, unless the build asks for the portable code only.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(MXCALC_PORTABLE)
#define MXCALC_X86_VARIANTS 1
#else
#define MXCALC_X86_VARIANTS 0
#endif

// x86-64 itself, whatever the build asks: what its baseline lacks (a 32-bit
// vector multiply) decides a few choices of the portable code.
#if defined(__x86_64__)
#define MXCALC_X86_64 1
#else
#define MXCALC_X86_64 0
#endif

// GCC's and Clang's vector extensions (vector_size, __builtin_shufflevector).
#if defined(__GNUC__) || defined(__clang__)
#define MXCALC_VECTOR_EXTENSIONS 1
#else
#define MXCALC_VECTOR_EXTENSIONS 0
#endif

// Whether cpuid can be asked (a portable build asks too, so that its tests
// compare with the processor).
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MXCALC_HAS_CPUID 1
#else
#define MXCALC_HAS_CPUID 0
#endif

// The avx2 rows' code: AVX2 with BMI1, BMI2 and popcnt, which every processor
// with AVX2 also has. The inline form is for helpers that take or return
// vectors, so that no vector crosses a call between differently built code.
#define MXCALC_AVX2_TARGET __attribute__((target("avx2,bmi,bmi2,popcnt")))
#define MXCALC_AVX2_INLINE __attribute__((target("avx2,bmi,bmi2,popcnt"), always_inline)) inline

// The avx512 rows' code: the avx2 rows' instructions and AVX-512 F, BW, VL
// and VNNI. The 512-bit row and the 256-bit one (EVEX-encoded ymm, for
// processors whose 512-bit path is split or narrow) share it.
#define MXCALC_AVX512_TARGET \
  __attribute__((target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vl,avx512vnni")))
#define MXCALC_AVX512_INLINE                                                          \
  __attribute__((target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vl,avx512vnni"), \
                 always_inline)) inline

// The avx512 row's readers and printer: the avx512 rows' instructions, and
// AVX-512 VBMI (byte permutes over one and two registers) and VBMI2 (byte
// compression).
#define MXCALC_AVX512_BYTES_TARGET                                              \
  __attribute__((                                                               \
      target("avx2,bmi,bmi2,popcnt,lzcnt,avx512f,avx512bw,avx512vl,avx512vnni," \
             "avx512vbmi,avx512vbmi2")))
#define MXCALC_AVX512_BYTES_INLINE                                                         \
  __attribute__((target("avx2,bmi,bmi2,popcnt,lzcnt,avx512f,avx512bw,avx512vl,avx512vnni," \
                        "avx512vbmi,avx512vbmi2"),                                         \
                 always_inline)) inline
