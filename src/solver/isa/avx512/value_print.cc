// The avx512 row's printing of values (kernel_table.h), sixteen at a time.
// Each value becomes a fixed field of text, a space, a sign and its digits
// with leading zeros; a 64-bit mask picks the bytes to keep (no plus sign,
// no leading zero, no padding), and vpcompressb packs them for one 64-byte
// store per register of fields. Sixteen values within -9999..9999 take
// 8-byte fields, two registers; others 16-byte fields, four registers.
#include "solver/isa/avx512/x86_only.h"
#if MXCALC_X86_VARIANTS  // else an empty file: an Apple build's other slice

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "solver/isa/avx512/kept_constant.h"

namespace mxcalc {

namespace {

// Where each byte of a register of fields comes from (vpermi2b indices):
// for 8-byte fields, from the four digits of each of sixteen values (value i
// at bytes 4i..4i+3); for 16-byte fields, from the eight low digits of each
// of eight values (value i at bytes 8i..8i+7) and, 64 on, their two high
// digits (at 8i, 8i+1). The space, the sign and the padding take whatever
// byte: they are set, or left out, by mask.
struct field_sources {
  alignas(64) unsigned char narrow[2][64];  // fields of values 0-7, 8-15
  alignas(64) unsigned char wide[2][64];    // fields of values 0-3, 4-7
  // For 8-byte fields of three digits, from the first digit of each of 32
  // values (value i at byte 2i) and, 64 on, their last two (at 2i, 2i + 1).
  alignas(64) unsigned char three[4][64];  // fields of values 0-7, ..., 24-31
};

constexpr field_sources sources = [] {
  field_sources s{};
  for (int half = 0; half < 2; ++half) {
    for (int f = 0; f < 8; ++f) {
      int value = 8 * half + f;
      for (int j = 0; j < 4; ++j)
        s.narrow[half][8 * f + 2 + j] = static_cast<unsigned char>(4 * value + j);
    }
    for (int f = 0; f < 4; ++f) {
      int value = 4 * half + f;
      s.wide[half][16 * f + 2] = static_cast<unsigned char>(64 + 8 * value);
      s.wide[half][16 * f + 3] = static_cast<unsigned char>(64 + 8 * value + 1);
      for (int j = 0; j < 8; ++j)
        s.wide[half][16 * f + 4 + j] = static_cast<unsigned char>(8 * value + j);
    }
  }
  for (int f = 0; f < 4; ++f) {
    for (int i = 0; i < 8; ++i) {
      int value = 8 * f + i;
      s.three[f][8 * i + 2] = static_cast<unsigned char>(2 * value);
      s.three[f][8 * i + 3] = static_cast<unsigned char>(64 + 2 * value);
      s.three[f][8 * i + 4] = static_cast<unsigned char>(64 + 2 * value + 1);
    }
  }
  return s;
}();

// The bytes of a field, as bits of a mask, repeated for each field of a
// register: its space (byte 0), its sign (byte 1), its digits, its last digit.
template <int width, int digit_count>
struct field_bits {
  static constexpr uint64_t each(uint64_t bits) {
    uint64_t all = 0;
    for (int f = 0; f < 64 / width; ++f) all |= bits << (width * f);
    return all;
  }
  static constexpr int digits = digit_count;
  static constexpr uint64_t space = each(1), sign = each(2);
  static constexpr uint64_t digit = each(((uint64_t{1} << digits) - 1) << 2);
  static constexpr uint64_t last_digit = each(uint64_t{1} << (digits + 1));
};

MXCALC_AVX512_BYTES_INLINE __m512i load(const void* p) {
  return _mm512_load_si512(p);
}

// Each 16-bit word, below 100, as its two digits, the tens first.
MXCALC_AVX512_BYTES_INLINE __m512i two_digits(__m512i words) {
  __m512i tens = _mm512_srli_epi16(_mm512_mullo_epi16(words, kept16(103)), 10);
  __m512i ones = _mm512_sub_epi16(words, _mm512_mullo_epi16(tens, kept16(10)));
  return _mm512_or_si512(tens, _mm512_slli_epi16(ones, 8));
}

// Each 32-bit lane, below 10^4, as its four digits, the first first
// (x / 100 by a multiply-shift, exact below 10^4).
MXCALC_AVX512_BYTES_INLINE __m512i four_digits(__m512i x) {
  __m512i high = _mm512_srli_epi32(_mm512_madd_epi16(x, kept32(5243)), 19);
  __m512i low = _mm512_sub_epi32(x, _mm512_mullo_epi16(high, kept32(100)));
  return two_digits(_mm512_or_si512(high, _mm512_slli_epi32(low, 16)));
}

// The digit bytes to keep of the fields in digits (the digits' values, 0 to
// 9, at the digit bytes): from each field's first nonzero digit, or its last
// digit, on. In each field's bits, x | -x sets every bit from the lowest set
// one up; the last digit's bit keeps each field's bits nonzero, so that
// ~x + 1 carries into no other field.
template <int width, int digits_per_field>
MXCALC_AVX512_BYTES_INLINE uint64_t kept_digits(__m512i digits) {
  using bits = field_bits<width, digits_per_field>;
  uint64_t x = (_mm512_test_epi8_mask(digits, digits) & bits::digit) | bits::last_digit;
  return (x | (~x + bits::space)) & bits::digit;
}

// Writes the fields of a register: the digits' values in digits, the sign
// bits of its fields in negative; only its first `fields` fields. Returns
// the end.
template <int width, int digits_per_field = width == 8 ? 4 : 10>
MXCALC_AVX512_BYTES_INLINE char* write_fields(char* at, __m512i digits, unsigned negative,
                                              unsigned fields) {
  using bits = field_bits<width, digits_per_field>;
  uint64_t keep =
      kept_digits<width, digits_per_field>(digits) | bits::space | _pdep_u64(negative, bits::sign);
  const unsigned field_bytes = width * fields;
  keep &= _bzhi_u64(~uint64_t{0}, field_bytes);
  const __m512i space_and_minus = kept16(' ' | '-' << 8);
  __m512i text = _mm512_add_epi8(digits, kept8('0'));
  // The fields' first two bytes are a space and a minus sign: at even bytes
  // of every width, which the 16-bit pattern repeats.
  text = _mm512_mask_mov_epi8(text, bits::space | bits::sign, space_and_minus);
  _mm512_storeu_si512(at, _mm512_maskz_compress_epi8(keep, text));
  return at + _mm_popcnt_u64(keep);
}

// count of sixteen values (1 to 16), each below 10^4 in magnitude.
MXCALC_AVX512_BYTES_INLINE char* write_short(char* at, __m512i magnitudes, unsigned negative,
                                             unsigned count) {
  __m512i digits = four_digits(magnitudes);
  for (unsigned half = 0; half < 2; ++half) {
    unsigned fields = count > 8 * half ? count - 8 * half : 0;
    __m512i text = _mm512_permutexvar_epi8(load(sources.narrow[half]), digits);
    at = write_fields<8>(at, text, (negative >> (8 * half)) & 0xFF, fields < 8 ? fields : 8);
  }
  return at;
}

// count of eight values (1 to 8), their magnitudes in 64-bit lanes.
MXCALC_AVX512_BYTES_INLINE char* write_long(char* at, __m512i magnitudes, unsigned negative,
                                            unsigned count) {
  // u / 10^8 and u / 10^4 by multiply-shifts, exact below 2^32 and 10^8.
  __m512i high = _mm512_srli_epi64(_mm512_mul_epu32(magnitudes, kept64(1441151881)), 57);
  __m512i low = _mm512_sub_epi64(magnitudes, _mm512_mul_epu32(high, kept64(100000000)));
  __m512i upper = _mm512_srli_epi64(_mm512_mul_epu32(low, kept64(109951163)), 40);
  __m512i lower = _mm512_sub_epi64(low, _mm512_mul_epu32(upper, kept64(10000)));
  __m512i low_digits = four_digits(_mm512_or_si512(upper, _mm512_slli_epi64(lower, 32)));
  __m512i high_digits = two_digits(high);
  for (unsigned half = 0; half < 2; ++half) {
    unsigned fields = count > 4 * half ? count - 4 * half : 0;
    __m512i text = _mm512_permutex2var_epi8(low_digits, load(sources.wide[half]), high_digits);
    at = write_fields<16>(at, text, (negative >> (4 * half)) & 0xF, fields < 4 ? fields : 4);
  }
  return at;
}

// " " and each of count values (1 to 16), given as 32-bit lanes.
MXCALC_AVX512_BYTES_INLINE char* write_sixteen(char* at, __m512i values, unsigned count) {
  auto negative = static_cast<unsigned>(_mm512_cmplt_epi32_mask(values, _mm512_setzero_si512()));
  __m512i magnitudes = _mm512_abs_epi32(values);  // -2^31 stays 2^31, as unsigned
  if (_mm512_cmpgt_epu32_mask(magnitudes, kept32(9999)) == 0) {
    return write_short(at, magnitudes, negative, count);
  }
  at = write_long(at, _mm512_cvtepu32_epi64(_mm512_castsi512_si256(magnitudes)), negative,
                  count < 8 ? count : 8);
  if (count <= 8) return at;
  return write_long(at, _mm512_cvtepu32_epi64(_mm512_extracti64x4_epi64(magnitudes, 1)),
                    negative >> 8, count - 8);
}

// Thirty-two values below 1000 in magnitude, in 16-bit lanes: the first
// digit by a multiply-shift (v / 100 as v * 41 >> 12, exact below 1000), the
// other two as two_digits makes them, in 8-byte fields.
MXCALC_AVX512_BYTES_INLINE char* write_thirty_two_short(char* at, __m512i magnitudes,
                                                        uint32_t negative) {
  __m512i hundreds = _mm512_srli_epi16(_mm512_mullo_epi16(magnitudes, kept16(41)), 12);
  __m512i last_two =
      two_digits(_mm512_sub_epi16(magnitudes, _mm512_mullo_epi16(hundreds, kept16(100))));
  for (unsigned f = 0; f < 4; ++f) {
    __m512i text = _mm512_permutex2var_epi8(hundreds, load(sources.three[f]), last_two);
    at = write_fields<8, 3>(at, text, (negative >> (8 * f)) & 0xFF, 8);
  }
  return at;
}

MXCALC_AVX512_BYTES_INLINE __m512i sixteen_values(const int32_t* v, unsigned count) {
  return _mm512_maskz_loadu_epi32(static_cast<__mmask16>(_bzhi_u32(0xFFFF, count)), v);
}

}  // namespace

// Whole groups of sixteen by plain loads: with a masked load for each (all
// ones but the last) values that came from memory, not the caches, printed
// at half the speed (docs/design.md).
MXCALC_AVX512_BYTES_TARGET char* spaced_values_avx512(char* at, const int32_t* v, size_t count) {
  size_t i = 0;
  for (; i + 16 <= count; i += 16) at = write_sixteen(at, _mm512_loadu_si512(v + i), 16);
  if (i < count) {
    auto here = static_cast<unsigned>(count - i);
    at = write_sixteen(at, sixteen_values(v + i, here), here);
  }
  return at;
}

// Values kept in 16 bits are most often small: thirty-two at a time where
// all are below 1000 in magnitude.
MXCALC_AVX512_BYTES_TARGET char* spaced_narrow_values_avx512(char* at, const int16_t* v,
                                                             size_t count) {
  size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    __m512i values = _mm512_loadu_si512(v + i);
    __m512i magnitudes = _mm512_abs_epi16(values);  // -2^15 stays 2^15, as unsigned
    if (_mm512_cmpgt_epu16_mask(magnitudes, kept16(999)) == 0) {
      at = write_thirty_two_short(at, magnitudes, _mm512_movepi16_mask(values));
    } else {
      at = write_sixteen(at, _mm512_cvtepi16_epi32(_mm512_castsi512_si256(values)), 16);
      at = write_sixteen(at, _mm512_cvtepi16_epi32(_mm512_extracti64x4_epi64(values, 1)), 16);
    }
  }
  for (; i < count; i += 16) {
    auto here = static_cast<unsigned>(count - i < 16 ? count - i : 16);
    __m256i values =
        _mm256_maskz_loadu_epi16(static_cast<__mmask16>(_bzhi_u32(0xFFFF, here)), v + i);
    at = write_sixteen(at, _mm512_cvtepi16_epi32(values), here);
  }
  return at;
}

}  // namespace mxcalc

#endif  // MXCALC_X86_VARIANTS
