#include "solver/printer.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace mxcalc {

namespace {

// The most one value takes: "; " and "-2147483648", and the fixed-size
// copies below may write past its end.
constexpr size_t value_room = 24;

// 0 to 999: the digits, left-aligned, and their count in the fourth byte.
struct small_number {
  char digits[3];
  uint8_t length;
};

constexpr auto small_numbers = [] {
  std::array<small_number, 1000> table{};
  for (int i = 0; i < 1000; ++i) {
    int length = 1 + (i >= 10) + (i >= 100);
    int rest = i;
    for (int d = length - 1; d >= 0; --d, rest /= 10)
      table[i].digits[d] = static_cast<char>('0' + rest % 10);
    table[i].length = static_cast<uint8_t>(length);
  }
  return table;
}();

constexpr auto digit_pairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The number of decimal digits of u (1 to 10), without a branch.
int digit_count(uint32_t u) {
  return 1 + (u >= 10) + (u >= 100) + (u >= 1000) + (u >= 10000) + (u >= 100000) + (u >= 1000000) +
         (u >= 10000000) + (u >= 100000000) + (u >= 1000000000);
}

// Writes u as ten digits, leading zeros included, from one fixed-point
// number: u * ceil(2^57 / 10^8) holds u / 10^8 (the first two digits) above
// bit 57 and the rest as a fraction below it, too high by less than 2^-27 <
// 10^-8, so each multiply by 100 brings the next two digits above bit 57
// exactly (checked against std::to_chars on all 2^32 values).
void ten_digits(char* out, uint32_t u) {
  constexpr uint64_t fraction_bits = (uint64_t{1} << 57) - 1;
  uint64_t y = uint64_t{u} * 1441151881u;
  std::memcpy(out, &digit_pairs[2 * (y >> 57)], 2);
  for (int pair = 1; pair < 5; ++pair) {
    y = (y & fraction_bits) * 100;
    std::memcpy(out + 2 * pair, &digit_pairs[2 * (y >> 57)], 2);
  }
}

// Writes v in decimal at `at` and returns the end. Values below 1000 come
// from one table entry; the rest as ten digits, of which the significant
// ones are copied: no branch on the length either way.
char* write_value(char* at, int32_t v) {
  uint32_t negative = v < 0;
  *at = '-';
  at += negative;
  uint32_t u = negative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  if (u < 1000) {
    std::memcpy(at, &small_numbers[u], sizeof(small_number));
    return at + small_numbers[u].length;
  }
  char digits[16] = {};
  ten_digits(digits, u);
  int length = digit_count(u);  // 4 or more here, so the copy stays inside digits
  std::memcpy(at, digits + 10 - length,
              10);  // a fixed size: what lies past the end is overwritten later
  return at + length;
}

// A row's values, as many at a time as surely fit in the sink, each written
// with no check of its own.
void print_row(const int32_t* v, const int32_t* row_end, output_sink& out) {
  bool first = true;
  while (v < row_end) {
    auto batch = std::min<size_t>(static_cast<size_t>(row_end - v), sink_room(out) / value_room);
    if (batch == 0) {
      sink_flush(out);
      continue;
    }
    char* at = sink_reserve(out, value_room);
    const int32_t* batch_end = v + batch;
    if (first) {
      at = write_value(at, *v++);
      first = false;
    }
    for (; v < batch_end; ++v) {
      *at = ' ';
      at = write_value(at + 1, *v);
    }
    sink_commit(out, at);
  }
}

}  // namespace

void print_result(const matrix_t& m, output_sink& out) {
  sink_put(out, '[');
  for (int32_t r = 0; r < m.rows; ++r) {
    if (r > 0) sink_write(out, "; ");
    const int32_t* row = m.data + int64_t{r} * m.cols;
    print_row(row, row + m.cols, out);
  }
  sink_write(out, "]\n");
}

}  // namespace mxcalc
