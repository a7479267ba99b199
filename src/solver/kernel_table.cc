#include "solver/kernel_table.h"

#include "solver/isa/target.h"
#include "solver/isa/variants.h"

namespace mxcalc {

namespace {

bool always(const cpu_features&) {
  return true;
}

#if MXCALC_X86_VARIANTS
bool has_avx2(const cpu_features& cpu) {
  return cpu.avx2 && cpu.bmi1 && cpu.bmi2 && cpu.popcnt;
}

// pdep and pext are slow on AMD processors before Zen 3: there the row
// that does without them comes first.
bool has_fast_avx2(const cpu_features& cpu) {
  return has_avx2(cpu) && !cpu.slow_pdep_pext;
}

// VNNI on 256-bit registers needs AVX-512 VL and the state saving of
// AVX-512 all the same.
bool has_avx512_vnni(const cpu_features& cpu) {
  return has_fast_avx2(cpu) && cpu.avx512f && cpu.avx512bw && cpu.avx512vl && cpu.avx512vnni;
}

// 512-bit registers only where they run at full rate (the allow-list of
// cpu_features.cc); the readers' byte permutes and compressions need VBMI
// and VBMI2.
bool has_full_rate_avx512(const cpu_features& cpu) {
  return has_avx512_vnni(cpu) && cpu.avx512vbmi && cpu.avx512vbmi2 && cpu.full_rate_512;
}
#endif

// In priority order: the first that the processor runs is chosen.
const kernel_row rows[] = {
#if MXCALC_X86_VARIANTS
    // The square sums are the avx2 rows', and so are the 256-bit row's
    // readers; only the 512-bit row has a printer of its own.
    {"avx512", has_full_rate_avx512, classify_chunk_avx512, chunk_bit_count_avx2,
     read_chunks_avx512, multiply_add_avx512, int16_product_avx512, int8_product_avx512,
     fits_in_16_bits_avx2, narrow_values_avx2, spaced_values_avx512, spaced_narrow_values_avx512,
     eval_square_sum_vector},
    {"avx512-ymm", has_avx512_vnni, classify_chunk_avx2, chunk_bit_count_avx2, read_chunks_avx2,
     multiply_add_avx512_ymm, int16_product_avx512_ymm, int8_product_avx512_ymm,
     fits_in_16_bits_avx2, narrow_values_avx2, nullptr, nullptr, eval_square_sum_vector},
    {"avx2", has_fast_avx2, classify_chunk_avx2, chunk_bit_count_avx2, read_chunks_avx2,
     multiply_add_avx2, int16_product_avx2, nullptr, fits_in_16_bits_avx2, narrow_values_avx2,
     nullptr, nullptr, eval_square_sum_vector},
    {"avx2-slow-pdep", has_avx2, classify_chunk_avx2, chunk_bit_count_avx2,
     read_chunks_avx2_slow_pdep, multiply_add_avx2, int16_product_avx2, nullptr,
     fits_in_16_bits_avx2, narrow_values_avx2, nullptr, nullptr, eval_square_sum_vector},
#endif
    {"portable", always, nullptr, nullptr, nullptr, multiply_add_portable, nullptr, nullptr,
     fits_in_16_bits_portable, narrow_values_portable, nullptr, nullptr, portable_square_sum()},
};

const kernel_row* chosen = nullptr;

}  // namespace

std::vector<const kernel_row*> available_kernel_rows() {
  std::vector<const kernel_row*> available;
  for (const kernel_row& row : rows) {
    if (row.runs_on(this_cpu())) available.push_back(&row);
  }
  return available;
}

const kernel_row& kernels() {
  if (chosen == nullptr) chosen = available_kernel_rows().front();
  return *chosen;
}

int use_kernel_row(const std::string& name) {
  for (const kernel_row* row : available_kernel_rows()) {
    if (name == row->name) {
      chosen = row;
      return 0;
    }
  }
  return -1;
}

}  // namespace mxcalc
