#include "solver/printer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "solver/kernel_table.h"

namespace mxcalc {

namespace {

// The most one value takes: "; " and "-2147483648", and the fixed-size
// copies below may write past its end.
constexpr size_t value_room = 24;

// The texts below are built in words, first byte lowest, and stored so on
// every machine: a plain store where the lowest byte comes first in memory.
template <typename word>
word bytes_reversed(word w) {
  word reversed = 0;
  for (size_t i = 0; i < sizeof w; ++i, w >>= 8)
    reversed = static_cast<word>(reversed << 8 | (w & 0xFF));
  return reversed;
}

template <typename word>
void store_lowest_first(char* at, word w) {
  if constexpr (std::endian::native == std::endian::big) w = bytes_reversed(w);
  std::memcpy(at, &w, sizeof w);
}

// -999 to 999 after a space (" -999"), left-aligned in the low bytes of a
// word, with the length in its top byte: one load and one store a value.
constexpr int small_limit = 999;
constexpr auto spaced_small_numbers = [] {
  std::array<uint64_t, 2 * small_limit + 1> table{};
  for (int v = -small_limit; v <= small_limit; ++v) {
    char text[8] = {' '};
    int length = 1;
    if (v < 0) text[length++] = '-';
    int magnitude = v < 0 ? -v : v;
    int digits = 1 + (magnitude >= 10) + (magnitude >= 100);
    for (int d = digits - 1, rest = magnitude; d >= 0; --d, rest /= 10)
      text[length + d] = static_cast<char>('0' + rest % 10);
    length += digits;
    uint64_t word = uint64_t(length) << 56;
    for (int i = 0; i < length; ++i)
      word |= uint64_t(static_cast<unsigned char>(text[i])) << (8 * i);
    table[v + small_limit] = word;
  }
  return table;
}();

// 0 to 99 as two digits, first digit lowest.
constexpr auto digit_pairs = [] {
  std::array<uint16_t, 100> pairs{};
  for (uint32_t i = 0; i < 100; ++i)
    pairs[i] = static_cast<uint16_t>(('0' + i / 10) | ('0' + i % 10) << 8);
  return pairs;
}();

// 0 to 9999 as four digits, leading zeros included, first digit lowest: two
// pairs (g / 100 by a multiply-shift, exact below 10^4: 5243 / 2^19 is above
// 1 / 100 by too little to reach the next integer).
uint32_t four_digits_from_pairs(uint32_t g) {
  uint32_t high = (g * 5243) >> 19;
  return digit_pairs[high] | uint32_t{digit_pairs[g - high * 100]} << 16;
}

// All 10,000 groups of four, one load each. The table is filled only before
// a large result is printed: its 40 KB would show in the peak memory of small
// runs, so it lives in zero-filled memory that no page backs until then.
uint32_t four_digit_table[10000];

void fill_four_digit_table() {
  static bool filled = false;
  if (filled) return;
  for (uint32_t g = 0; g < 10000; ++g) four_digit_table[g] = four_digits_from_pairs(g);
  filled = true;
}

// Where the groups of four come from.
struct pairs_digits {
  static uint32_t four(uint32_t g) { return four_digits_from_pairs(g); }
};
struct table_digits {
  static uint32_t four(uint32_t g) { return four_digit_table[g]; }
};

// Results of at least this many values are printed from the table.
constexpr int64_t table_values = 16384;

// 1 to 42, the first digits of a number of nine or ten: without a leading
// zero, their count in the top byte.
constexpr auto leading_digits = [] {
  std::array<uint32_t, 43> table{};
  for (uint32_t i = 1; i < 43; ++i) {
    table[i] = i < 10 ? ('0' + i) | 1u << 24 : ('0' + i / 10) | ('0' + i % 10) << 8 | 2u << 24;
  }
  return table;
}();

// The eight digits of x < 10^8, leading zeros included, as ASCII in one
// word, first digit lowest: two groups of four (x / 10^4 by a multiply-shift,
// exact below 10^8: 109951163 / 2^40 is above 1 / 10^4 by too little to
// reach the next integer).
template <typename digits>
uint64_t eight_digits(uint32_t x) {
  uint32_t high = static_cast<uint32_t>((uint64_t{x} * 109951163) >> 40);
  return digits::four(high) | uint64_t{digits::four(x - high * 10000)} << 32;
}

// Writes u in decimal at `at` and returns the end; writes up to 10 bytes.
// Nine or ten digits come from one fixed-point number: u * ceil(2^57 / 10^8)
// holds u / 10^8 above bit 57 and the rest as a fraction below it, too high
// by less than 2^-27. Cut to 32 bits and raised by 2^-32, the fraction is
// still never low and too high by less than 10^-8, so each multiply by 10^4
// brings the next four digits above bit 32 exactly (checked against
// std::to_chars on all 2^32 values); they are stored after the first digits,
// whatever their count. Fewer digits come as eight, shifted in the word past
// the leading zeros.
template <typename digits>
[[gnu::always_inline]] inline char* write_magnitude(char* at, uint32_t u) {
  if (u >= 100000000) {
    constexpr uint64_t fraction_bits = (uint64_t{1} << 57) - 1;
    uint64_t y = uint64_t{u} * 1441151881u;
    uint32_t leading = leading_digits[y >> 57];
    store_lowest_first(at, static_cast<uint16_t>(leading));
    at += leading >> 24;
    uint64_t fraction = ((y & fraction_bits) >> 25) + 1;  // below 2^32
    uint64_t scaled = fraction * 10000;
    store_lowest_first(at, digits::four(static_cast<uint32_t>(scaled >> 32)));
    scaled = (scaled & 0xFFFFFFFFu) * 10000;
    store_lowest_first(at + 4, digits::four(static_cast<uint32_t>(scaled >> 32)));
    return at + 8;
  }
  uint64_t text = eight_digits<digits>(u);
  uint64_t nonzero = ((text & 0x0F0F0F0F0F0F0F0Fu) + 0x7F7F7F7F7F7F7F7Fu) & 0x8080808080808080u;
  int zeros = std::countr_zero(nonzero | uint64_t{1} << 63) / 8;  // 0 to 7: "0" keeps one
  text >>= 8 * zeros;
  store_lowest_first(at, text);
  return at + 8 - zeros;
}

// Writes v in decimal at `at` and returns the end; writes up to 11 bytes.
template <typename digits>
[[gnu::always_inline]] inline char* write_value(char* at, int32_t v) {
  uint32_t negative = v < 0;
  *at = '-';
  uint32_t u = negative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  return write_magnitude<digits>(at + negative, u);
}

// Whether v is small, in the table of spaced values (-999 to 999); sets
// *index.
bool is_small(int32_t v, uint32_t* index) {
  *index = static_cast<uint32_t>(v) + small_limit;
  return *index <= 2 * small_limit;
}

// Writes " " and each value of [v, end) at `at`; returns the end. Runs of
// small values and of the others each have their own loop, so that the
// small ones' loop stays a load, a store and an add.
template <typename digits, typename element>
char* write_spaced_values(char* at, const element* v, const element* end) {
  uint32_t index;
  while (v < end) {
    for (; v < end && is_small(*v, &index); ++v) {
      uint64_t word = spaced_small_numbers[index];
      store_lowest_first(at, word);
      at += word >> 56;
    }
    for (; v < end && !is_small(*v, &index); ++v) {
      *at = ' ';
      at = write_value<digits>(at + 1, *v);
    }
  }
  return at;
}

// The kernel row's writer of spaced values (kernel_table.h), or null.
template <typename element>
using spaced_writer = char* (*)(char* at, const element* v, size_t count);

spaced_writer<int32_t> row_writer(const int32_t*) {
  return kernels().spaced_values;
}
spaced_writer<int16_t> row_writer(const int16_t*) {
  return kernels().spaced_narrow_values;
}

// The kernel row's writer takes runs of at least this many values: then the
// room of value_room bytes a value leaves the 64 bytes it may write past
// their end.
constexpr size_t row_writer_values = 16;

// A row's values, as many at a time as surely fit in the sink, each written
// with no check of its own.
template <typename digits, typename element>
void print_row(const element* v, const element* row_end, output_sink& out,
               spaced_writer<element> fast) {
  bool first = true;
  while (v < row_end) {
    auto batch = std::min<size_t>(static_cast<size_t>(row_end - v), sink_room(out) / value_room);
    if (batch == 0) {
      sink_make_room(out);
      continue;
    }
    char* at = sink_reserve(out, value_room);
    const element* batch_end = v + batch;
    if (first) {
      at = write_value<digits>(at, *v++);
      first = false;
    }
    auto rest = static_cast<size_t>(batch_end - v);
    at = fast != nullptr && rest >= row_writer_values
             ? fast(at, v, rest)
             : write_spaced_values<digits>(at, v, batch_end);
    v = batch_end;
    sink_commit(out, at);
  }
}

template <typename digits, typename element>
void print_rows(const element* values, const matrix_t& m, output_sink& out) {
  spaced_writer<element> fast = row_writer(values);
  for (int32_t r = 0; r < m.rows; ++r) {
    if (r > 0) sink_write(out, "; ");
    const element* row = values + int64_t{r} * m.cols;
    print_row<digits>(row, row + m.cols, out, fast);
  }
}

// The table pays for itself where the plain loops print a large result
// (narrow values are a large matrix's), not where the kernel row's writer
// takes the runs of each row and leaves the plain loops a few values a row.
template <typename element>
void print_values(const element* values, const matrix_t& m, output_sink& out) {
  bool writer_takes_runs = row_writer(values) != nullptr && m.cols > int32_t{row_writer_values};
  if (!writer_takes_runs && (m.narrow != nullptr || element_count(m) >= table_values)) {
    fill_four_digit_table();
    print_rows<table_digits>(values, m, out);
  } else {
    print_rows<pairs_digits>(values, m, out);
  }
}

}  // namespace

void print_result(const matrix_t& m, output_sink& out) {
  sink_put(out, '[');
  if (m.narrow != nullptr) {
    print_values(m.narrow, m, out);
  } else {
    print_values(m.data, m, out);
  }
  sink_write(out, "]\n");
}

}  // namespace mxcalc
