// The functions of every instruction-set variant, for the kernel table: each
// declared where its code is built (isa/target.h). Nothing else calls them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "io/byte_source.h"
#include "solver/chunk_classes.h"
#include "solver/chunk_read.h"
#include "solver/isa/target.h"
#include "solver/product_kernel.h"

namespace mxcalc {

// The shapes the variants share: c += or -= a * b, and the same where only
// some products are taken (both in product_kernel.h).
using multiply_add_function = void(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m,
                                   size_t k, size_t n, product_mode mode);
using chunk_reader_function = chunk_run(const unsigned char* p, size_t available, int32_t* out,
                                        size_t room);

// Baseline instructions only.
multiply_add_function multiply_add_portable;
bool fits_in_16_bits_portable(const uint32_t* v, size_t count);
bool narrow_values_portable(const int32_t* from, int64_t count, int16_t* to);

// The square-sum evaluation where vectors of eight 32-bit lanes are the
// baseline (arm64's NEON), else null: on x86-64 it needs AVX2.
using square_sum_function = int (*)(byte_cursor& in, int n, int32_t** out);
square_sum_function portable_square_sum();

#if MXCALC_X86_VARIANTS
chunk_classes classify_chunk_avx2(const unsigned char* p);
int chunk_bit_count_avx2(uint64_t x);
chunk_reader_function read_chunks_avx2;
// The same without pdep and pext.
chunk_reader_function read_chunks_avx2_slow_pdep;
multiply_add_function multiply_add_avx2;
product_try_function int16_product_avx2;
bool fits_in_16_bits_avx2(const uint32_t* v, size_t count);
bool narrow_values_avx2(const int32_t* from, int64_t count, int16_t* to);
int eval_square_sum_vector(byte_cursor& in, int n, int32_t** out);

// AVX-512 (isa/avx512): on 512-bit registers, and on 256-bit ones (EVEX).
multiply_add_function multiply_add_avx512;
multiply_add_function multiply_add_avx512_ymm;
product_try_function int16_product_avx512;
// The 512-bit row's readers and printer (AVX-512 VBMI and VBMI2 too).
chunk_classes classify_chunk_avx512(const unsigned char* p);
chunk_reader_function read_chunks_avx512;
char* spaced_values_avx512(char* at, const int32_t* v, size_t count);
char* spaced_narrow_values_avx512(char* at, const int16_t* v, size_t count);
product_try_function int16_product_avx512_ymm;
product_try_function int8_product_avx512;
product_try_function int8_product_avx512_ymm;
#endif

}  // namespace mxcalc
