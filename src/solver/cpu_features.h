// What the processor offers the run-time choices of kernels, asked once with
// cpuid. Only x86-64 has such choices; elsewhere every answer is false. Asked
// here rather than with __builtin_cpu_supports, whose library part runs at
// every start and maps a page group of the binary that the solver would not
// touch otherwise (docs/design.md gives the cost).
#pragma once

namespace mxcalc {

struct cpu_features {
  bool avx2 = false;  // with the operating system saving the 256-bit registers
  bool bmi1 = false;
  bool bmi2 = false;
  bool popcnt = false;
  // pdep and pext are microcoded, hundreds of cycles, on AMD processors
  // before Zen 3 (families 15h to 18h); one fast instruction elsewhere.
  bool slow_pdep_pext = false;
  // AVX-512, each with the operating system saving the 512-bit registers and
  // the mask registers (XCR0 bits 5 to 7, with 1 and 2).
  bool avx512f = false, avx512bw = false, avx512vl = false, avx512vnni = false;
  bool avx512vbmi = false, avx512vbmi2 = false, avx512ifma = false;
  // Whether 512-bit operations run at full rate without lowering the clock,
  // by an allow-list of processors (cpu_features.cc).
  bool full_rate_512 = false;
};

const cpu_features& this_cpu();

// Whether the system saves the 512-bit and mask registers: XCR0 bits 5 to 7
// with 1 and 2, except where the system answers itself. macOS turns the
// state on at a thread's first AVX-512 instruction, so XCR0 reads "off"
// until then; its sysctl hw.optional.avx512f is the answer there (1 or 0;
// -1 where there is none, as off Apple: then XCR0 decides).
bool zmm_state_saved(unsigned long long xcr0, int system_answer);

// A feature the processor has by cpuid, as the system may say otherwise
// (macOS's hw.optional.* keys; -1: no answer, the processor's bit stands).
bool system_allows(bool cpuid_bit, int system_answer);

}  // namespace mxcalc
