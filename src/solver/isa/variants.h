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

// Baseline instructions only.
void multiply_add_portable(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k,
                           size_t n, product_mode mode);
bool fits_in_16_bits_portable(const uint32_t* v, size_t count);
bool narrow_values_portable(const int32_t* from, int64_t count, int16_t* to);

// The square-sum evaluation where vectors of eight 32-bit lanes are the
// baseline (arm64's NEON), else null: on x86-64 it needs AVX2.
using square_sum_function = int (*)(byte_cursor& in, int n, int32_t** out);
square_sum_function portable_square_sum();

#if MXCALC_X86_VARIANTS
chunk_classes classify_chunk_avx2(const unsigned char* p);
int chunk_bit_count_avx2(uint64_t x);
chunk_run read_chunks_avx2(const unsigned char* p, size_t available, int32_t* out, size_t room);
// The same without pdep and pext.
chunk_run read_chunks_avx2_slow_pdep(const unsigned char* p, size_t available, int32_t* out,
                                     size_t room);
void multiply_add_avx2(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k,
                       size_t n, product_mode mode);
bool int16_product_avx2(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k,
                        size_t n, product_mode mode);
bool fits_in_16_bits_avx2(const uint32_t* v, size_t count);
bool narrow_values_avx2(const int32_t* from, int64_t count, int16_t* to);
int eval_square_sum_vector(byte_cursor& in, int n, int32_t** out);

// AVX-512 (isa/avx512): on 512-bit registers, and on 256-bit ones (EVEX).
void multiply_add_avx512(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k,
                         size_t n, product_mode mode);
void multiply_add_avx512_ymm(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k,
                             size_t n, product_mode mode);
bool int16_product_avx512(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k,
                          size_t n, product_mode mode);
// The 512-bit row's readers and printer (AVX-512 VBMI and VBMI2 too).
chunk_classes classify_chunk_avx512(const unsigned char* p);
chunk_run read_chunks_avx512(const unsigned char* p, size_t available, int32_t* out, size_t room);
char* spaced_values_avx512(char* at, const int32_t* v, size_t count);
char* spaced_narrow_values_avx512(char* at, const int16_t* v, size_t count);
bool int16_product_avx512_ymm(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k,
                              size_t n, product_mode mode);
bool int8_product_avx512(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k,
                         size_t n, product_mode mode);
bool int8_product_avx512_ymm(const uint32_t* a, const uint32_t* b, uint32_t* c, size_t m, size_t k,
                             size_t n, product_mode mode);
#endif

}  // namespace mxcalc
