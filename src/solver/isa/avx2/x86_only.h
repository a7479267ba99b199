// Included first by every file of the avx2 folder: it stops a build that
// compiles the folder where it must not be. The folder is built only where
// MXCALC_X86_VARIANTS holds (the build's source list says so), and each of
// its functions is compiled for AVX2 by MXCALC_AVX2_TARGET or
// MXCALC_AVX2_INLINE.
#pragma once

#include "solver/isa/target.h"
#include "solver/isa/variants.h"

// An Apple build for x86-64 and arm64 at once compiles the folder for both:
// for arm64 each file is empty (its code stands within MXCALC_X86_VARIANTS).
#if !MXCALC_X86_VARIANTS && !defined(__APPLE__)
#error "the avx2 folder is built only for x86-64 with GCC or Clang, without MXCALC_PORTABLE"
#endif
