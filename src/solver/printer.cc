#include "solver/printer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>

namespace mxcalc {

namespace {

// The most one value takes: "; " and "-2147483648", and the 4-byte store of
// a short value may write past its end.
constexpr size_t value_room = 16;

constexpr auto digit_pairs = [] {
  std::array<uint16_t, 100> pairs{};
  for (int i = 0; i < 100; ++i) {
    // first digit in the lower byte, as a little-endian store writes it first
    pairs[i] = static_cast<uint16_t>(('0' + i / 10) | (('0' + i % 10) << 8));
  }
  return pairs;
}();

// Writes v in decimal at `at` and returns the end. Values below 10000 take no
// branch on their sign or length: the four digits are built in one word, and
// the leading zeros are shifted out.
char* write_value(char* at, int32_t v) {
  uint32_t negative = v < 0;
  *at = '-';
  at += negative;
  uint32_t u = negative ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  if (std::endian::native != std::endian::little || u >= 10000) {
    return std::to_chars(at, at + 10, u).ptr;
  }
  uint32_t digits = 1 + (u >= 10) + (u >= 100) + (u >= 1000);
  uint32_t word = digit_pairs[u / 100] | (uint32_t{digit_pairs[u % 100]} << 16);
  word >>= 8 * (4 - digits);
  std::memcpy(at, &word, sizeof word);
  return at + digits;
}

}  // namespace

void print_result(const matrix_t& m, output_sink& out) {
  sink_put(out, '[');
  const int64_t count = element_count(m);
  int64_t done = 0;
  int32_t col = 0;
  while (done < count) {
    // As many values as surely fit go in without a check each.
    int64_t batch = std::min<int64_t>(count - done, sink_room(out) / value_room);
    if (batch == 0) {
      sink_flush(out);
      continue;
    }
    char* at = sink_reserve(out, value_room);
    for (const int32_t* v = m.data + done; v < m.data + done + batch; ++v) {
      if (col == m.cols) {
        *at++ = ';';
        col = 0;
      }
      if (v != m.data) *at++ = ' ';
      at = write_value(at, *v);
      ++col;
    }
    sink_commit(out, at);
    done += batch;
  }
  sink_write(out, "]\n");
}

}  // namespace mxcalc
