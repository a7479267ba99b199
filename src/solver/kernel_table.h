// Everything that has instruction-set variants, as one record of function
// pointers a row: one row per implementation, built where its code is and
// chosen once, at first use, by the processor's features in a fixed order of
// priority. The solver asks kernels() for each; tests and benchmarks choose a
// row by name. mxcalc itself reads no setting for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/byte_source.h"
#include "solver/chunk_classes.h"
#include "solver/chunk_read.h"
#include "solver/cpu_features.h"
#include "solver/product_kernel.h"

namespace mxcalc {

struct kernel_row {
  const char* name;  // "portable", "avx2", "avx2-slow-pdep"
  // Whether this processor runs the row.
  bool (*runs_on)(const cpu_features& cpu);
  // The chunk paths of the readers; all three null where the row has none.
  chunk_classes (*classify_chunk)(const unsigned char* p);  // chunk_bytes readable at p
  int (*chunk_bit_count)(uint64_t x);
  chunk_run (*read_chunks)(const unsigned char* p, size_t available, int32_t* out, size_t room);
  // c = a * b, c += a * b or c -= a * b (product_kernel.h).
  product_kernel product;
  // The same where every value of a and b fits in 16 bits; false, with c
  // untouched, where it does not apply. Null where the row has none.
  bool (*int16_product)(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k,
                        size_t n, product_mode mode);
  // The same where every value of a and b is in -128..127; null where the
  // row has none.
  bool (*int8_product)(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k,
                       size_t n, product_mode mode);
  // Whether each of v[0..count) is a 16-bit signed value.
  bool (*fits_in_16_bits)(const uint32_t* v, size_t count);
  // Writes the count values at from as 16-bit ones at to and returns
  // whether all of them fit (narrow_values.h).
  bool (*narrow_values)(const int32_t* from, int64_t count, int16_t* to);
  // Writes " " and each of count values at `at` and returns the end; may
  // write 64 bytes past it. Null where the row has none.
  char* (*spaced_values)(char* at, const int32_t* v, size_t count);
  char* (*spaced_narrow_values)(char* at, const int16_t* v, size_t count);
  // The expression over n x n matrices, 1 <= n <= 4 (square_sum.h); null
  // where the row has none.
  int (*eval_square_sum)(byte_cursor& in, int n, int32_t** out);
};

// The row in use: the first of the priority order that this build has and
// this processor runs, unless a test chose another.
const kernel_row& kernels();

// The rows this build has and this processor runs, in priority order.
std::vector<const kernel_row*> available_kernel_rows();

// Makes the named row the one in use: 0, or -1 (nothing changed) for a row
// this build lacks or this processor cannot run.
int use_kernel_row(const std::string& name);

}  // namespace mxcalc
