// The avx512 row's chunk read (chunk_read.h) and chunk classification
// (chunk_classes.h). Fixed 64-byte blocks, each classified into 64-bit masks
// at once; a block takes the numbers that start in it, the last one perhaps
// ending in the next block. vpcompressb lists where each number's first and
// last digits are; one vpermi2b over the block and the next puts each
// number's digits right-aligned into a slot of 4, 8 or 16 bytes, as the
// block's longest number needs; multiply-adds of neighbouring lanes make the
// values. No branch depends on where the numbers lie, only on how long the
// longest is and, for numbers of five digits or more, on whether more start
// than the first steps of their width take.
#include "solver/isa/avx512/x86_only.h"
#if MXCALC_X86_VARIANTS  // else an empty file: an Apple build's other slice

#include <immintrin.h>

#include <bit>
#include <cstring>

#include "solver/chunk_classes.h"
#include "solver/chunk_read.h"
#include "solver/isa/avx512/kept_constant.h"

namespace mxcalc {

namespace {

// For slots of width bytes: byte j of a register belongs to slot j / width,
// and lies width - 1 - j % width bytes before the slot's last byte.
struct slot_layout {
  alignas(64) unsigned char slot[64];
  alignas(64) unsigned char before_last[64];
};

constexpr slot_layout layout_of(int width) {
  slot_layout l{};
  for (int j = 0; j < 64; ++j) {
    l.slot[j] = static_cast<unsigned char>(j / width);
    l.before_last[j] = static_cast<unsigned char>(width - 1 - j % width);
  }
  return l;
}

constexpr slot_layout slots_of_4 = layout_of(4), slots_of_8 = layout_of(8),
                      slots_of_16 = layout_of(16);

// Byte j holds j.
struct byte_positions {
  alignas(64) unsigned char at[64];
};
constexpr byte_positions positions = [] {
  byte_positions b{};
  for (int j = 0; j < 64; ++j) b.at[j] = static_cast<unsigned char>(j);
  return b;
}();

// A block's numbers: where the k-th starts and ends (byte k of first and
// last, 64 on for the next block), and the digits of the block and the next,
// '0' taken from each byte.
struct block_numbers {
  __m512i first, last, digits, next_digits;
};

MXCALC_AVX512_BYTES_INLINE __m512i load(const void* p) {
  return _mm512_load_si512(p);
}

// The digits of the numbers from, from + 1, ..., each right-aligned in its
// slot of the layout, zero bytes before it.
MXCALC_AVX512_BYTES_INLINE __m512i gather(const slot_layout& l, const block_numbers& b,
                                          unsigned from) {
  __m512i number = _mm512_add_epi8(load(l.slot), _mm512_set1_epi8(static_cast<char>(from)));
  __m512i last = _mm512_permutexvar_epi8(number, b.last);
  __m512i first = _mm512_permutexvar_epi8(number, b.first);
  __m512i at = _mm512_sub_epi8(last, load(l.before_last));
  __mmask64 inside = _mm512_cmpge_epi8_mask(at, first);
  return _mm512_maskz_permutex2var_epi8(inside, b.digits, at, b.next_digits);
}

// Each four bytes of digits, the first the most significant, as one value.
MXCALC_AVX512_BYTES_INLINE __m512i four_digit_groups(__m512i digits) {
  __m512i pairs = _mm512_maddubs_epi16(digits, _mm512_set1_epi16(0x010A));  // 10, 1
  return _mm512_madd_epi16(pairs, _mm512_set1_epi32(0x00010064));           // 100, 1
}

// The 64-bit lanes' high four digits times 10^4 plus their low four.
MXCALC_AVX512_BYTES_INLINE __m512i eight_digit_lanes(__m512i digits) {
  __m512i groups = four_digit_groups(digits);
  return _mm512_add_epi64(_mm512_mul_epu32(groups, _mm512_set1_epi64(10000)),
                          _mm512_srli_epi64(groups, 32));
}

// Each 16-byte slot's value, below 10^16 and so exact in 64 bits, in its
// 64-bit lanes; the low 32 bits are the value modulo 2^32.
MXCALC_AVX512_BYTES_INLINE __m512i sixteen_digit_slots(__m512i digits) {
  __m512i groups = four_digit_groups(digits);
  groups = _mm512_packus_epi32(groups, groups);                       // each group in 16 bits
  groups = _mm512_madd_epi16(groups, _mm512_set1_epi32(0x00012710));  // 10000, 1
  return _mm512_add_epi64(_mm512_mul_epu32(groups, _mm512_set1_epi64(100000000)),
                          _mm512_srli_epi64(groups, 32));
}

MXCALC_AVX512_BYTES_INLINE __m512i with_signs(__m512i values, __mmask16 negative) {
  return _mm512_mask_sub_epi32(values, negative, _mm512_setzero_si512(), values);
}

// Writes the block's count numbers, count at most 32, negating those of
// set bits of negative; writes up to 32 values. The numbers of most blocks
// take the first one or two steps of each width: those are always taken, as
// a branch on the count mispredicts where it varies about its limit.
MXCALC_AVX512_BYTES_INLINE void convert(const block_numbers& b, unsigned count, __mmask64 longer,
                                        __mmask64 longest, uint32_t negative, int32_t* out) {
  if (longest == 0 && longer == 0) {  // up to four digits each
    for (unsigned from = 0; from < 32; from += 16) {
      __m512i values = four_digit_groups(gather(slots_of_4, b, from));
      _mm512_storeu_si512(out + from, with_signs(values, static_cast<__mmask16>(negative >> from)));
    }
  } else if (longest == 0) {  // up to eight
    for (unsigned from = 0; from < 16 || from < count; from += 8) {
      __m256i values = _mm512_cvtepi64_epi32(eight_digit_lanes(gather(slots_of_8, b, from)));
      values = _mm256_mask_sub_epi32(values, static_cast<__mmask8>(negative >> from),
                                     _mm256_setzero_si256(), values);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + from), values);
    }
  } else {  // up to sixteen
    const __m512i first_lanes =
        _mm512_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28, 0, 0, 0, 0, 0, 0, 0, 0);
    for (unsigned from = 0; from < 8 || from < count; from += 8) {
      __m512i low = sixteen_digit_slots(gather(slots_of_16, b, from));
      __m512i high = sixteen_digit_slots(gather(slots_of_16, b, from + 4));
      __m256i values = _mm512_castsi512_si256(_mm512_permutex2var_epi32(low, first_lanes, high));
      values = _mm256_mask_sub_epi32(values, static_cast<__mmask8>(negative >> from),
                                     _mm256_setzero_si256(), values);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + from), values);
    }
  }
}

// The bytes the loop compares with, each in every byte of a register, made
// once before it (kept_constant.h).
struct byte_constants {
  __m512i zero, ten, tab, five, space, minus, plus, three, seven, fifteen;
};

MXCALC_AVX512_BYTES_INLINE byte_constants make_byte_constants() {
  return {kept8('0'), kept8(10),  kept8('\t'), kept8(5), kept8(' '),
          kept8('-'), kept8('+'), kept8(3),    kept8(7), kept8(15)};
}

// The bytes the block loop reads at each block: the block and the next.
constexpr size_t block_window = 2 * chunk_bytes;
// The most values a block writes: at most 32 numbers start in 64 bytes.
constexpr size_t block_value_room = 32;

}  // namespace

MXCALC_AVX512_BYTES_TARGET chunk_run read_chunks_avx512(const unsigned char* p, size_t available,
                                                        int32_t* out, size_t room) {
  chunk_run run;
  const byte_constants k = make_byte_constants();
  const __m512i index = load(positions.at);
  uint64_t digit_before = 0;  // bit 0: the byte before the block is a digit
  uint64_t minus_before = 0;  // bit 0: it is a minus sign
  for (size_t block = 0; available - block >= block_window && room - run.values >= block_value_room;
       block += chunk_bytes) {
    const unsigned char* at = p + block;
    __m512i bytes = _mm512_loadu_si512(at), next = _mm512_loadu_si512(at + chunk_bytes);
    block_numbers b;
    b.digits = _mm512_sub_epi8(bytes, k.zero);
    b.next_digits = _mm512_sub_epi8(next, k.zero);
    uint64_t digits = _mm512_cmplt_epu8_mask(b.digits, k.ten);
    uint64_t next_digits = _mm512_cmplt_epu8_mask(b.next_digits, k.ten);
    uint64_t spaces = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(bytes, k.tab), k.five) |
                      _mm512_cmpeq_epi8_mask(bytes, k.space);
    uint64_t minus = _mm512_cmpeq_epi8_mask(bytes, k.minus);
    uint64_t signs = minus | _mm512_cmpeq_epi8_mask(bytes, k.plus);
    uint64_t digit_after = (digits >> 1) | (next_digits << 63);
    uint64_t starts = digits & ~((digits << 1) | digit_before);
    uint64_t ends = digits & ~digit_after;
    ends &= ends - (digits & digit_before);  // the end of a number from the block before
    auto count = static_cast<unsigned>(std::popcount(starts));
    auto whole = static_cast<unsigned>(std::popcount(ends));
    auto run_on = static_cast<unsigned>(std::countr_zero(~next_digits));  // 64: all digits
    b.first = _mm512_maskz_compress_epi8(starts, index);
    b.last = _mm512_maskz_compress_epi8(ends, index);
    // The last number, when it ends in the next block: 63 + run_on.
    uint64_t goes_on = uint64_t{whole < count} << ((count - 1) & 63);
    b.last = _mm512_mask_set1_epi8(b.last, goes_on, static_cast<char>(63 + run_on));
    __m512i length = _mm512_sub_epi8(b.last, b.first);  // digits less one
    __mmask64 numbers = _bzhi_u64(~uint64_t{0}, count);
    uint64_t stop = ~(digits | spaces | signs) | (signs & ~digit_after) |
                    _mm512_mask_cmpgt_epu8_mask(numbers, length, k.fifteen);
    if (stop != 0) break;  // anything else, a sign alone or a number too long for the slots
    __mmask64 longer = _mm512_mask_cmpgt_epu8_mask(numbers, length, k.three);
    __mmask64 longest = _mm512_mask_cmpgt_epu8_mask(numbers, length, k.seven);
    auto negative = static_cast<uint32_t>(_pext_u64((minus << 1) | minus_before, starts));
    convert(b, count, longer, longest, negative, out + run.values);
    // The last number's last byte, in the next block where it goes on there:
    // chosen by a mask, as a branch on it mispredicts where numbers are long.
    uint64_t on = uint64_t{0} - uint64_t{whole < count};
    uint64_t last = ((63 + run_on) & on) | ((63 - std::countl_zero(ends)) & ~on);
    run.bytes = count > 0 ? block + last + 1 : run.bytes;
    run.values += count;
    digit_before = digits >> 63;
    minus_before = minus >> 63;
  }
  return run;
}

MXCALC_AVX512_BYTES_TARGET chunk_classes classify_chunk_avx512(const unsigned char* p) {
  __m512i bytes = _mm512_loadu_si512(p);
  chunk_classes c;
  c.digits =
      _mm512_cmplt_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('0')), _mm512_set1_epi8(10));
  c.spaces =
      _mm512_cmplt_epu8_mask(_mm512_sub_epi8(bytes, _mm512_set1_epi8('\t')), _mm512_set1_epi8(5)) |
      _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8(' '));
  c.minus = _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('-'));
  c.signs = c.minus | _mm512_cmpeq_epi8_mask(bytes, _mm512_set1_epi8('+'));
  return c;
}

}  // namespace mxcalc

#endif  // MXCALC_X86_VARIANTS
