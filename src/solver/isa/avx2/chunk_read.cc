// The avx2 rows' chunk read (chunk_read.h); the slow-pdep row's form does
// without pdep and pext.
#include "solver/isa/avx2/x86_only.h"
#if MXCALC_X86_VARIANTS  // else an empty file: an Apple build's other slice

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "solver/chunk_classes.h"
#include "solver/chunk_read.h"
#include "solver/isa/variants.h"
#include "solver/prefault.h"

namespace mxcalc {

namespace {

// Two short numbers are looked up by the digit mask of the bytes from the
// first one's first digit to the second one's last: "-999 -999 " fits.
constexpr unsigned two_short_bytes = 12;

// Shuffle controls and sign masks, each part built on its first use.
struct conversion_tables {
  // For two runs of one to four digits within 12 bytes, the first at byte 0:
  // the control that puts the k-th run at the end of the k-th 32-bit slot,
  // zero bytes before it and in the slots after. Indexed by the digit mask
  // of those bytes without its bit 0, which is always set.
  alignas(16) unsigned char two_short[1 << (two_short_bytes - 1)][16];
  // For 0 to 16: the control that moves that many first bytes to the end of
  // the lane, zero bytes before them.
  alignas(16) unsigned char right_aligned[17][16];
  // For four sign bits: -1 in the slots of the negative numbers, else 0.
  alignas(16) int32_t sign_masks[16][4];
};

conversion_tables tables;  // 33 KiB, untouched until needed

// The control that puts each of the first two runs of set bits of mask (each
// of one to four, the first at bit 0) at the end of its 32-bit slot, zero
// bytes before it and in the slots after.
void build_two_short(unsigned mask, unsigned char* control) {
  for (int i = 0; i < 16; ++i) control[i] = 0x80;  // a zero byte
  unsigned at = 0;
  for (int slot = 0; slot < 2; ++slot) {
    while (at < 16 && ((mask >> at) & 1) == 0) ++at;
    unsigned start = at;
    while (at < 16 && ((mask >> at) & 1) != 0) ++at;
    unsigned len = at - start;
    if (len == 0 || len > 4) return;
    for (unsigned j = 0; j < len; ++j) control[slot * 4 + 4 - len + j] = start + j;
  }
}

// The controls for short numbers, 32 KiB of the tables, are built where
// short numbers are first taken in groups: small matrices and long numbers
// never touch their pages.
void build_short_controls() {
  static const bool built = [] {
    for (unsigned index = 0; index < std::size(tables.two_short); ++index) {
      build_two_short(index << 1 | 1, tables.two_short[index]);
    }
    return true;
  }();
  (void)built;
}

// The tables, but for the short controls.
const conversion_tables& built_tables() {
  static const bool built = [] {
    for (int len = 0; len <= 16; ++len) {
      for (int i = 0; i < 16; ++i) {
        int from = i - (16 - len);
        tables.right_aligned[len][i] = from < 0 ? 0x80 : static_cast<unsigned char>(from);
      }
    }
    for (int bits = 0; bits < 16; ++bits) {
      for (int k = 0; k < 4; ++k) tables.sign_masks[bits][k] = -((bits >> k) & 1);
    }
    return true;
  }();
  (void)built;
  return tables;
}

// For three or four runs of one to four digits within 16 bytes, the first at
// byte 0, the control that puts the k-th run at the end of the k-th 32-bit
// slot: signed small values ("-999 -999 -999" is 14 bytes) always fit three
// to a 16-byte lane, where two in 12 bytes was all the table above allowed,
// and those of up to two digits ("-99 -99 -99 -99") or unsigned ones of up to
// three ("999 999 999 999") four. A mask of three runs never equals one of
// four, so both share the table, indexed by the digit mask of the 16 bytes
// without its bit 0. It is built after default_chunks_before_dense_reads
// chunks of twelve short numbers or more, so that small inputs never touch
// its pages.
struct dense_lane_controls {
  alignas(16) unsigned char control[1 << 15][16];
};
dense_lane_controls dense_lanes;
bool dense_lanes_built = false;

// Builds the controls of every mask of `runs` runs that extends mask, whose
// first `slot` runs end before bit at; control is mask's so far. Each run
// adds its bytes to the control it passes on.
template <int slot>
void build_run_controls(unsigned mask, unsigned at, int runs, const unsigned char* control) {
  if (slot == runs) {
    std::memcpy(dense_lanes.control[mask >> 1], control, 16);
    return;
  }
  if constexpr (slot < 4) {
    unsigned last_start = slot == 0 ? 0 : 15;  // the first run starts at bit 0
    for (unsigned start = at; start <= last_start; ++start) {
      unsigned char next[16];
      std::memcpy(next, control, 16);
      for (unsigned len = 1; len <= 4 && start + len <= 16; ++len) {
        for (unsigned j = 0; j < len; ++j) next[slot * 4 + 4 - len + j] = start + j;
        build_run_controls<slot + 1>(mask | ((1u << len) - 1) << start, start + len + 1, runs,
                                     next);
        for (unsigned j = 0; j < len; ++j) next[slot * 4 + 4 - len + j] = 0x80;
      }
    }
  }
}

// Only masks of three or four runs are ever looked up (the window ends at the
// last run's last digit): 2,160 and 8,320 of the table's 32,768 entries, in
// all of its pages. Just those are built, the pages mapped in one call:
// building all cost more than reading a few hundred thousand numbers saves
// (docs/design.md).
void build_dense_lane_controls() {
  prefault_for_writing(&dense_lanes, sizeof dense_lanes);
  unsigned char none[16];
  std::memset(none, 0x80, sizeof none);  // zero bytes
  for (int runs : {3, 4}) build_run_controls<0>(0, 0, runs, none);
  dense_lanes_built = true;
}

// Counts this chunk towards the dense reads; whether they may run now (the
// table they take is built on the first turn).
bool take_dense_read_turn() {
  if (!dense_reads_due()) return false;
  if (!dense_lanes_built) build_dense_lane_controls();
  return true;
}

template <typename T>
const __m128i* lane_at(const T* p) {
  return reinterpret_cast<const __m128i*>(p);
}

// Digits (ASCII) paired into 16-bit lanes, then into 32-bit lanes: each four
// bytes, the first the most significant, give the value of their low nibbles.
MXCALC_AVX2_INLINE __m256i four_digit_groups(__m256i digits) {
  digits = _mm256_and_si256(digits, _mm256_set1_epi8(0x0F));
  __m256i pairs = _mm256_maddubs_epi16(digits, _mm256_set1_epi16(0x010A));  // 10, 1
  return _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));           // 100, 1
}

// Four numbers of up to four digits: the first two in the 12 bytes at a,
// whose digit mask there is mask_a, the others in those at b (mask_b).
MXCALC_AVX2_INLINE __m128i four_short_values(const unsigned char* a, uint32_t mask_a,
                                             const unsigned char* b, uint32_t mask_b,
                                             const conversion_tables& t) {
  __m256i x = _mm256_loadu2_m128i(lane_at(b), lane_at(a));
  __m256i control =
      _mm256_loadu2_m128i(lane_at(t.two_short[mask_b >> 1]), lane_at(t.two_short[mask_a >> 1]));
  x = four_digit_groups(_mm256_shuffle_epi8(x, control));              // slots 0 and 1 of each lane
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(x, 0b1000));  // 64-bit lanes 0 and 2
}

// The numbers of len_a digits at a and len_b digits at b (each up to 16),
// reduced to 32 bits, in the low halves of the 64-bit lanes 0 and 2: below
// 10^16 each fits in 64 bits, so it wraps as the digit-by-digit read does.
MXCALC_AVX2_INLINE __m256i two_long_values(const unsigned char* a, unsigned len_a,
                                           const unsigned char* b, unsigned len_b,
                                           const conversion_tables& t) {
  __m256i x = _mm256_loadu2_m128i(lane_at(b), lane_at(a));
  __m256i control =
      _mm256_loadu2_m128i(lane_at(t.right_aligned[len_b]), lane_at(t.right_aligned[len_a]));
  x = four_digit_groups(_mm256_shuffle_epi8(x, control));
  x = _mm256_packus_epi32(x, x);                            // each group in 16 bits
  x = _mm256_madd_epi16(x, _mm256_set1_epi32(0x00012710));  // 10000, 1: high and low eight
  return _mm256_add_epi64(_mm256_mul_epu32(x, _mm256_set1_epi64x(100000000)),
                          _mm256_srli_epi64(x, 32));
}

// The four numbers whose first and last digits are the lowest set bits of
// starts and ends, each up to 16 digits; takes them from both and sets
// *last_end. Unless whole, fewer may be left: empty numbers fill the group.
template <bool whole>
MXCALC_AVX2_INLINE __m128i four_long_values(const unsigned char* p, uint64_t& starts,
                                            uint64_t& ends, unsigned* last_end,
                                            const conversion_tables& t) {
  unsigned start[4], len[4];
#pragma GCC unroll 4
  for (int k = 0; k < 4; ++k) {
    bool real = whole || starts != 0;
    unsigned end = static_cast<unsigned>(std::countr_zero(ends));
    start[k] = real ? static_cast<unsigned>(std::countr_zero(starts)) : 0;
    len[k] = real ? end - start[k] + 1 : 0;
    starts &= starts - 1;
    ends &= ends - 1;
    *last_end = end;
  }
  __m256i first_third = two_long_values(p + start[0], len[0], p + start[2], len[2], t);
  __m256i second_fourth = two_long_values(p + start[1], len[1], p + start[3], len[3], t);
  __m256i all = _mm256_blend_epi32(first_third, _mm256_slli_epi64(second_fourth, 32), 0b00100010);
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(all, 0b1000));  // lanes 0 and 2
}

// Bit k: whether the k-th set bit of starts is set in negative too.
MXCALC_AVX2_INLINE uint32_t signs_in_order(uint64_t negative, uint64_t starts) {
  uint32_t signs = 0;
  for (; negative != 0; negative &= negative - 1) {
    signs |= 1u << __builtin_popcountll(starts & ((negative & (0 - negative)) - 1));
  }
  return signs;
}

MXCALC_AVX2_INLINE void store_with_signs(int32_t* out, __m128i values, uint32_t signs,
                                         const conversion_tables& t) {
  __m128i sign_mask = _mm_load_si128(lane_at(t.sign_masks[signs & 15]));
  values = _mm_sub_epi32(_mm_xor_si128(values, sign_mask), sign_mask);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), values);
}

// Bit i: five digits from byte i on, a number too long for the short ways.
inline uint64_t five_digit_runs(uint64_t digits) {
  return digits & (digits >> 1) & (digits >> 2) & (digits >> 3) & (digits >> 4);
}

// The first 4 * per_lane numbers of the 64 bytes at p (three or four to a
// 16-byte lane), whose first and last digits are the set bits of starts and
// ends, each of at most four digits. Where each lane's numbers start and end
// comes from pdep, so the four lanes do not wait on each other. Negates the
// k-th when bit k of signs is set; writes 16 values (the last two of them
// scratch, three to a lane); sets *last_end. False, with nothing written,
// where the numbers of a lane do not lie within 16 bytes.
template <int per_lane>
MXCALC_AVX2_INLINE bool short_values_in_lanes(const unsigned char* p, uint64_t digits,
                                              uint64_t starts, uint64_t ends, uint32_t signs,
                                              int32_t* out, unsigned* last_end) {
  static_assert(per_lane == 3 || per_lane == 4);
  unsigned first[4], span[4], wide = 0;
#pragma GCC unroll 4
  for (int g = 0; g < 4; ++g) {
    uint64_t lane_first = uint64_t{1} << (per_lane * g);
    uint64_t lane_last = lane_first << (per_lane - 1);
    first[g] = static_cast<unsigned>(std::countr_zero(_pdep_u64(lane_first, starts)));
    unsigned last = static_cast<unsigned>(std::countr_zero(_pdep_u64(lane_last, ends)));
    span[g] = last - first[g];
    wide |= span[g];
  }
  if (wide >= 16) return false;  // a span of 16 or more sets a bit of 16 or above
  *last_end = first[3] + span[3];
  // Three to a lane leave slot 3 of each empty: the six values go first.
  const __m256i slot_order = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
  const __m256i sign_bits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
#pragma GCC unroll 2
  for (size_t h = 0; h < 2; ++h) {
    const unsigned* f = first + 2 * h;
    const unsigned* w = span + 2 * h;
    unsigned index[2];
    for (int k = 0; k < 2; ++k) {
      index[k] = static_cast<unsigned>((digits >> f[k]) & ((uint64_t{2} << w[k]) - 1)) >> 1;
    }
    __m256i x = _mm256_loadu2_m128i(lane_at(p + f[1]), lane_at(p + f[0]));
    __m256i control = _mm256_loadu2_m128i(lane_at(dense_lanes.control[index[1]]),
                                          lane_at(dense_lanes.control[index[0]]));
    x = four_digit_groups(_mm256_shuffle_epi8(x, control));  // slot k of a lane: its k-th
    if constexpr (per_lane == 3) x = _mm256_permutevar8x32_epi32(x, slot_order);
    __m256i bits = _mm256_and_si256(
        _mm256_set1_epi32(static_cast<int>(signs >> (size_t{2} * per_lane * h))), sign_bits);
    __m256i negative = _mm256_cmpeq_epi32(bits, sign_bits);
    x = _mm256_sub_epi32(_mm256_xor_si256(x, negative), negative);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + size_t{2} * per_lane * h), x);
  }
  return true;
}

// Groups of short numbers, two in each 12 bytes, as long as they come, at
// most groups of them; takes them from starts and ends and returns how many.
// Unless checked, every group is known to be such (no number of five digits
// or more, no five bytes between two numbers).
template <bool checked>
MXCALC_AVX2_INLINE int short_groups(const unsigned char* p, uint64_t digits, uint64_t long_runs,
                                    uint32_t signs, int groups, int32_t* out, uint64_t& starts,
                                    uint64_t& ends, unsigned& last_end,
                                    const conversion_tables& t) {
  build_short_controls();
  int g = 0;
  for (; g < groups; ++g) {
    uint64_t from_third = starts & (starts - 1);
    from_third &= from_third - 1;
    uint64_t from_second_end = ends & (ends - 1);
    uint64_t from_fourth_end = from_second_end & (from_second_end - 1);
    from_fourth_end &= from_fourth_end - 1;
    unsigned first = static_cast<unsigned>(std::countr_zero(starts));
    unsigned third = static_cast<unsigned>(std::countr_zero(from_third));
    unsigned span_a = static_cast<unsigned>(std::countr_zero(from_second_end)) - first;
    unsigned fourth_end = static_cast<unsigned>(std::countr_zero(from_fourth_end));
    unsigned span_b = fourth_end - third;
    if (checked && std::max(span_a, span_b) >= two_short_bytes) break;
    uint32_t window_a = (2u << span_a) - 1, window_b = (2u << span_b) - 1;
    if (checked && (((long_runs >> first) & window_a) | ((long_runs >> third) & window_b)) != 0) {
      break;
    }
    __m128i values =
        four_short_values(p + first, static_cast<uint32_t>(digits >> first) & window_a, p + third,
                          static_cast<uint32_t>(digits >> third) & window_b, t);
    store_with_signs(out + ptrdiff_t{4} * g, values, signs >> (4 * g), t);
    starts = from_third & (from_third - 1);
    starts &= starts - 1;
    ends = from_fourth_end & (from_fourth_end - 1);
    last_end = fourth_end;
  }
  return g;
}

// Converts the first 4 * groups numbers of the 64 bytes at p, whose first
// and last digits are the set bits of starts and ends, each over the set bits
// of digits and at most 16 digits long, into out; negates the k-th when bit k
// of signs is set. Returns the byte after the last one's last digit.
MXCALC_AVX2_INLINE unsigned convert_groups(const unsigned char* p, uint64_t digits, uint64_t starts,
                                           uint64_t ends, uint32_t signs, int groups, int32_t* out,
                                           const conversion_tables& t) {
  uint64_t long_runs = five_digit_runs(digits);
  unsigned last_end = 0;
  int g = 0;
  if (long_runs == 0) {
    // Two numbers of at most four digits with at most four bytes between them
    // always lie within 12 bytes: then no group needs a check of its own.
    uint64_t others = ~digits;
    uint64_t wide_gaps = others & (others >> 1);
    wide_gaps &= (wide_gaps >> 2) & (others >> 4);  // bit i: five non-digits from byte i on
    g = wide_gaps == 0 ? short_groups<false>(p, digits, long_runs, signs, groups, out, starts, ends,
                                             last_end, t)
                       : short_groups<true>(p, digits, long_runs, signs, groups, out, starts, ends,
                                            last_end, t);
  } else if (((long_runs >> std::countr_zero(starts)) & 1) == 0) {
    // Short numbers and long ones: each group checked. (When a long one comes
    // first, the chunk is likely all long ones, and goes straight below.)
    g = short_groups<true>(p, digits, long_runs, signs, groups, out, starts, ends, last_end, t);
  }
  // The rest, of any length.
  for (; g < groups; ++g) {
    __m128i values = four_long_values<true>(p, starts, ends, &last_end, t);
    store_with_signs(out + ptrdiff_t{4} * g, values, signs >> (4 * g), t);
  }
  return last_end + 1;
}

// What a chunk's read may touch: the chunk, and a 16-byte load at its last byte.
constexpr size_t chunk_window = chunk_bytes + 16;
// The most numbers a chunk's read writes: a chunk holds at most 32 ("1 1 1
// ..."), and the last group of four is written whole.
constexpr size_t chunk_value_room = 32 + 3;

// Where the k-th number of a block starts and how long it is, from the
// starts and ends left before it (both taken from); a number whose last
// digits are the next block's first run_on bytes has no end in this block.
struct number_place {
  unsigned start, len;
};

MXCALC_AVX2_INLINE number_place take_place(uint64_t& starts, uint64_t& ends, unsigned run_on) {
  unsigned first = static_cast<unsigned>(std::countr_zero(starts));
  unsigned last = ends != 0 ? static_cast<unsigned>(std::countr_zero(ends)) : 63 + run_on;
  starts &= starts - 1;
  ends &= ends - 1;
  return {first, last - first + 1};
}

MXCALC_AVX2_INLINE __m256i two_placed(const unsigned char* b, number_place x, number_place y,
                                      const conversion_tables& t) {
  return two_long_values(b + x.start, x.len, b + y.start, y.len, t);
}

// The numbers in fixed 64-byte blocks from p: each block takes those that
// start in it, at most eight (the last may end in the next block), so that
// no block waits for where the numbers of the one before ended. Stops before
// a block with another byte, a sign without its digit, more than eight
// numbers or one of more than 16 digits; returns the bytes through the last
// digit taken. p[0] is not a digit, or p[-1] is neither a digit nor a sign;
// c is the first block's classes. Reads 2 * chunk_bytes + 16 bytes from each
// block; writes up to 10 values.
template <bool fast_pext>
MXCALC_AVX2_INLINE chunk_run read_long_blocks(const unsigned char* p, chunk_classes c,
                                              size_t available, int32_t* out, size_t room,
                                              const conversion_tables& t) {
  chunk_run run;
  constexpr size_t window = 2 * chunk_bytes + 16;  // a block, the next, a lane's load past it
  uint64_t digit_before = 0;                       // bit 0: the block before ends in a digit
  uint64_t minus_before = 0;                       // bit 0: it ends in a minus sign
  for (size_t block = 0; available - block >= window && room - run.values >= 10;
       block += chunk_bytes) {
    const unsigned char* b = p + block;
    chunk_classes next = classify_chunk_inline(b + chunk_bytes);
    uint64_t digits = c.digits;
    if (~(digits | c.spaces | c.signs) != 0) break;
    if ((c.signs & ~((digits >> 1) | (next.digits << 63))) != 0) break;  // a sign alone
    uint64_t starts = digits & ~((digits << 1) | digit_before);
    uint64_t ends = digits & ~((digits >> 1) | (next.digits << 63));
    ends &= ends - (digits & digit_before);  // the end of a number from the block before
    int n = __builtin_popcountll(starts);
    if (n > 8) break;
    uint64_t signs_at = (c.minus << 1) | minus_before;
    uint32_t signs = fast_pext ? static_cast<uint32_t>(_pext_u64(signs_at, starts))
                               : signs_in_order(signs_at & starts, starts);
    unsigned run_on = static_cast<unsigned>(std::countr_zero(~next.digits));
    // Six places always (past the n-th, empty: no digits, the value 0), the
    // seventh and eighth only where a few short numbers came among long ones.
    number_place at[8] = {};
    unsigned longest = 0;
#pragma GCC unroll 6
    for (int k = 0; k < 6; ++k) {
      number_place place = take_place(starts, ends, run_on);
      at[k] = k < n ? place : number_place{};
      longest = std::max(longest, at[k].len);
    }
    if (n > 6) {
      at[6] = take_place(starts, ends, run_on);
      if (n > 7) at[7] = take_place(starts, ends, run_on);
      longest = std::max({longest, at[6].len, at[7].len});
    }
    if (longest > 16) break;
    int32_t* values = out + run.values;
    __m256i first_third = two_placed(b, at[0], at[2], t),
            second_fourth = two_placed(b, at[1], at[3], t);
    __m256i four =
        _mm256_blend_epi32(first_third, _mm256_slli_epi64(second_fourth, 32), 0b00100010);
    store_with_signs(values, _mm256_castsi256_si128(_mm256_permute4x64_epi64(four, 0b1000)), signs,
                     t);
    const __m256i low_halves = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);  // lanes 0 and 2 first
    __m256i two = _mm256_permutevar8x32_epi32(two_placed(b, at[4], at[5], t), low_halves);
    store_with_signs(values + 4, _mm256_castsi256_si128(two), signs >> 4, t);
    if (n > 6) {
      two = _mm256_permutevar8x32_epi32(two_placed(b, at[6], at[7], t), low_halves);
      store_with_signs(values + 6, _mm256_castsi256_si128(two), signs >> 6, t);
    }
    if (n > 0) {
      run.values += static_cast<size_t>(n);
      run.bytes = block + at[n - 1].start + at[n - 1].len;
    }
    digit_before = digits >> 63;
    minus_before = c.minus >> 63;
    c = next;
  }
  return run;
}

// Chunks of dense short numbers from p, as long as they come: sixteen from
// each where four lie within every 16 bytes, as in "-49 -49 -49 -49", else
// twelve. A loop of its own, so that the chunks of other numbers do not pay
// for its registers and tests. Stops before a chunk with anything else, a
// sign without its digit, a number of five digits or more, or fewer than
// twelve numbers that end in it (the last may go on in the next).
MXCALC_AVX2_INLINE chunk_run read_short_chunks(const unsigned char* p, size_t available,
                                               int32_t* out, size_t room) {
  chunk_run run;
  while (available - run.bytes >= chunk_window && room - run.values >= chunk_value_room) {
    const unsigned char* chunk = p + run.bytes;
    chunk_classes c = classify_chunk_inline(chunk);
    if (~(c.digits | c.spaces | c.signs) != 0) break;
    uint64_t sign_without_digit = (c.signs << 1) & ~c.digits;
    if ((sign_without_digit | five_digit_runs(c.digits)) != 0) break;
    uint64_t starts = c.digits & ~(c.digits << 1);
    uint64_t ends = c.digits & ~(c.digits >> 1) & ~(uint64_t{1} << 63);  // known to end here
    uint32_t signs = static_cast<uint32_t>(_pext_u64(c.minus << 1, starts));
    int complete = __builtin_popcountll(ends);
    int32_t* values = out + run.values;
    unsigned last_end;
    if (complete >= 16 &&
        short_values_in_lanes<4>(chunk, c.digits, starts, ends, signs, values, &last_end)) {
      run.values += 16;
    } else if (complete >= 12 &&
               short_values_in_lanes<3>(chunk, c.digits, starts, ends, signs, values, &last_end)) {
      run.values += 12;
    } else {
      break;
    }
    run.bytes += last_end + 1;
  }
  return run;
}

template <bool fast_pext>
MXCALC_AVX2_TARGET chunk_run read_chunks_with(const unsigned char* p, size_t available,
                                              int32_t* out, size_t room) {
  const conversion_tables& t = built_tables();
  chunk_run run;
  while (available - run.bytes >= chunk_window && room - run.values >= chunk_value_room) {
    const unsigned char* chunk = p + run.bytes;
    chunk_classes c = classify_chunk_inline(chunk);
    if (~(c.digits | c.spaces | c.signs) != 0 || c.spaces == 0) break;
    int taken = 64 - std::countl_zero(c.spaces);  // through the last white space
    uint64_t sign_without_digit = (c.signs << 1) & ~c.digits;
    uint64_t sixteen = c.digits & (c.digits >> 1);
    sixteen &= sixteen >> 2;
    sixteen &= sixteen >> 4;
    sixteen &= sixteen >> 8;  // bit i: sixteen digits from chunk[i] on
    // Over the whole chunk: the groups may go on past its last white space ("1-2").
    if ((sign_without_digit | (sixteen & (c.digits >> 16))) != 0) break;
    uint64_t starts = c.digits & ~(c.digits << 1);
    uint64_t ends = c.digits & ~(c.digits >> 1) & ~(uint64_t{1} << 63);  // known to end here
    uint32_t signs = fast_pext ? static_cast<uint32_t>(_pext_u64(c.minus << 1, starts))
                               : signs_in_order((c.minus << 1) & starts, starts);
    int complete = __builtin_popcountll(ends);
    int32_t* values = out + run.values;
    if (complete <= 6) {  // long numbers, most likely: blocks take them more cheaply
      chunk_run blocks = read_long_blocks<fast_pext>(chunk, c, available - run.bytes, values,
                                                     room - run.values, t);
      if (blocks.bytes > 0) {
        run.bytes += blocks.bytes;
        run.values += blocks.values;
        continue;
      }
    }
    if constexpr (fast_pext) {  // pdep places the fours and the threes
      if (complete >= 12 && five_digit_runs(c.digits) == 0 && take_dense_read_turn()) {
        chunk_run dense =
            read_short_chunks(chunk, available - run.bytes, values, room - run.values);
        if (dense.bytes > 0) {
          run.bytes += dense.bytes;
          run.values += dense.values;
          continue;
        }
      }
    }
    if (complete >= 4) {  // whole groups; the next chunk starts after them
      taken = static_cast<int>(
          convert_groups(chunk, c.digits, starts, ends, signs, complete / 4, values, t));
      run.values += complete & ~3;
    } else if (complete > 0) {  // the numbers before the last white space
      uint64_t kept = taken == 64 ? ~uint64_t{0} : (uint64_t{1} << taken) - 1;
      starts &= kept;
      run.values += __builtin_popcountll(starts);
      uint64_t kept_ends = ends & kept;
      unsigned last_end;
      store_with_signs(values, four_long_values<false>(chunk, starts, kept_ends, &last_end, t),
                       signs, t);
    }
    run.bytes += taken;
  }
  return run;
}

}  // namespace

chunk_run read_chunks_avx2(const unsigned char* p, size_t available, int32_t* out, size_t room) {
  return read_chunks_with<true>(p, available, out, room);
}

chunk_run read_chunks_avx2_slow_pdep(const unsigned char* p, size_t available, int32_t* out,
                                     size_t room) {
  return read_chunks_with<false>(p, available, out, room);
}

}  // namespace mxcalc

#endif  // MXCALC_X86_VARIANTS
