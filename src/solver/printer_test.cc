/*
 * Checks print_result by comparing its whole output with text built independently, from literals,
 * std::to_string or std::to_chars. The tests are parameterized over the kernel rows, so the same
 * inputs reach both the writers a row supplies and the plain loops. Wide matrices go through
 * printed, while narrow ones are built in place, with 16-bit values as the fifth field of
 * matrix_t. Row length, value count and value size are varied because the printer picks its code
 * path by them.
 */
#include "solver/printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <random>
#include <string>
#include <vector>

#include "kernel_rows.h"

using namespace mxcalc;

namespace {

// Every kernel row's printer, where it has one, and the plain one.
struct Printer : mxcalc_test::KernelRowTest {};
MXCALC_ON_EVERY_KERNEL_ROW(Printer);

// Takes the values by copy because matrix_t needs a pointer to mutable data. The fields go in as
// columns, then rows, the reverse of the parameters here; the narrow pointer is left null, so the
// 32-bit path prints.
std::string printed(int32_t rows, int32_t cols, std::vector<int32_t> values) {
  string_sink out;
  print_result(matrix_t{values.data(), cols, rows, 0}, out.sink);
  return out.str();
}

TEST_P(Printer, ShapesAndValuesAtEveryLengthBoundary) {
  EXPECT_EQ(printed(2, 2, {1, 2, 3, 4}), "[1 2; 3 4]\n");
  EXPECT_EQ(printed(2, 3, {1, 2, 3, 4, 5, 6}), "[1 2 3; 4 5 6]\n");
  EXPECT_EQ(printed(3, 1, {1, 2, 3}), "[1; 2; 3]\n");
  EXPECT_EQ(printed(1, 1, {7}), "[7]\n");
  // With no rows the loop over rows never runs, so the one value in the buffer must not appear.
  EXPECT_EQ(printed(0, 0, {0}), "[]\n");
  std::vector<int32_t> values;
  std::string expected = "[";
  for (int64_t base :
       {0LL, 9LL, 10LL, 99LL, 100LL, 999LL, 1000LL, 9999LL, 10000LL, 99999LL, 2147483647LL}) {
    for (int64_t v : {base, -base, base + 1, -base - 1}) {
      // The candidates are 64-bit so that stepping past the range cannot overflow: for base
      // 2147483647, base + 1 is dropped here, while -base - 1 is INT32_MIN and stays.
      if (v > INT32_MAX || v < INT32_MIN) continue;
      if (!values.empty()) expected += ' ';
      expected += std::to_string(v);
      values.push_back(static_cast<int32_t>(v));
    }
  }
  values.push_back(INT32_MIN);
  expected += " -2147483648]\n";
  EXPECT_EQ(printed(1, static_cast<int32_t>(values.size()), values), expected);
}

std::string to_chars_line(const std::vector<int32_t>& values) {
  std::string line = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    char digits[16];
    if (i) line += ' ';
    // std::to_chars writes no terminator, so its end pointer bounds the append; the longest value
    // takes 11 characters.
    line.append(digits, std::to_chars(digits, digits + 16, values[i]).ptr);
  }
  return line + "]\n";
}

// Every length from 1 to 10 digits, both signs, each side of every power of
// ten, and random values over the whole range; printed as one large result
// and as many small ones, which take their digits from different places.
TEST_P(Printer, AgreesWithToCharsOnEveryLengthAndManyValues) {
  std::vector<int32_t> values{INT32_MIN, INT32_MAX, 0, -1};
  // A 64-bit counter, since the last step takes it to 10^10 before the loop ends.
  for (int64_t power = 1; power <= 1000000000; power *= 10) {
    for (int64_t v : {power - 1, power, power + 1}) {
      values.push_back(static_cast<int32_t>(v));
      values.push_back(static_cast<int32_t>(-v));
    }
  }
  std::mt19937 rng(3);
  for (int i = 0; i < 200000; ++i) {
    uint32_t r = rng();
    // The low five bits of r choose a shift of 0 to 31: a shift of 20, for instance, leaves 12
    // bits, so at most 4095.
    values.push_back(static_cast<int32_t>(r >> (r % 32)));  // every length often
    values.push_back(static_cast<int32_t>(r));
  }
  // Over 400,000 values, well past table_values, so without a row writer the digits come from the
  // four-digit table. Comparing inside EXPECT_TRUE keeps a failure from dumping both strings.
  EXPECT_TRUE(printed(1, static_cast<int32_t>(values.size()), values) == to_chars_line(values));
  const size_t small = 1000;
  for (size_t from = 0; from < values.size(); from += small) {
    std::vector<int32_t> part(values.begin() + from,
                              values.begin() + std::min(values.size(), from + small));
    ASSERT_EQ(printed(1, static_cast<int32_t>(part.size()), part), to_chars_line(part));
  }
}

// Rows of every length up to 70, values short (four digits or fewer) and
// long in runs that start and end anywhere among the groups of sixteen that
// a row's printer may take at once; kept wide and kept narrow.
std::vector<int32_t> mixed_values(int32_t count, int32_t cols, int mix,
                                  const std::vector<int32_t>& longs) {
  const std::vector<int32_t> shorts = {0, -1, 7, -9999, 9999, 10, -100, 1000};
  // Seeded by shape and mix, so a failing case repeats exactly; mix stays below 8, so no two cases
  // share a seed.
  std::mt19937 rng(static_cast<uint32_t>(cols * 8 + mix));
  std::vector<int32_t> values;
  for (int32_t i = 0; i < count; ++i) {
    int32_t c = i % cols;
    // Mix 0 is all short, 1 all long, 2 alternates, 3 turns long from column 16, 4 has one long
    // value ending each sixteen columns, and 5 makes about one in five long at random.
    bool is_long = mix == 1 || (mix == 2 && c % 2) || (mix == 3 && c >= 16) ||
                   (mix == 4 && c % 16 == 15) || (mix == 5 && rng() % 5 == 0);
    const std::vector<int32_t>& from = is_long ? longs : shorts;
    values.push_back(from[rng() % from.size()]);
  }
  return values;
}

std::string plain_lines(const std::vector<int32_t>& values, int32_t cols) {
  std::string text = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += i % cols == 0 ? "; " : " ";
    text += std::to_string(values[i]);
  }
  return text + "]\n";
}

TEST_P(Printer, EveryRowLengthAndEveryMixOfShortAndLongValues) {
  const std::vector<int32_t> wide_longs = {10000,     -10000,      INT32_MIN, INT32_MAX,
                                           999999999, -1000000000, 123456789, -99999};
  const std::vector<int32_t> narrow_longs = {10000, -10000, 32767, -32768, 12345, -20001};
  // print_row writes a row's first value itself, so 16 columns leave a run of 15 for the plain
  // loop, and 17 is the least that can reach a row's writer.
  for (int32_t cols = 1; cols <= 70; ++cols) {
    for (int mix = 0; mix < 6; ++mix) {
      std::vector<int32_t> values = mixed_values(3 * cols, cols, mix, wide_longs);
      ASSERT_EQ(printed(3, cols, values), plain_lines(values, cols))
          << cols << " columns, mix " << mix;
      values = mixed_values(3 * cols, cols, mix, narrow_longs);
      std::vector<int16_t> narrow(values.begin(), values.end());
      // One element only: print_result must take the narrow values whenever that pointer is set
      // and never read data.
      std::vector<int32_t> unused(1);
      string_sink out;
      print_result(matrix_t{unused.data(), cols, 3, 'A', narrow.data()}, out.sink);
      ASSERT_EQ(out.str(), plain_lines(values, cols))
          << cols << " columns, mix " << mix << ", narrow";
    }
  }
}

// Every 16-bit value, kept wide and kept narrow.
TEST_P(Printer, EverySixteenBitValueWideAndNarrow) {
  std::vector<int32_t> values;
  // The counter is wider than 16 bits because it has to reach 32768 for the loop to end.
  for (int32_t v = INT16_MIN; v <= INT16_MAX; ++v) values.push_back(v);
  const auto count = static_cast<int32_t>(values.size());
  std::string want = to_chars_line(values);
  EXPECT_TRUE(printed(1, count, values) == want);
  std::vector<int16_t> narrow(values.begin(), values.end());
  string_sink out;
  print_result(matrix_t{values.data(), count, 1, 'A', narrow.data()}, out.sink);
  EXPECT_TRUE(out.str() == want);
}

TEST_P(Printer, ALineLongerThanTheSinkBufferComesOutWhole) {
  std::vector<int32_t> values(3 * 5000);
  std::string expected = "[";
  for (size_t i = 0; i < values.size(); ++i) {
    // The largest product, 14999 * 7919, is below 2^31, so the cast keeps it; values run from
    // -50000 to 118727081.
    values[i] = static_cast<int32_t>(i * 7919) - 50000;
    if (i) expected += i % 5000 == 0 ? "; " : " ";
    expected += std::to_string(values[i]);
  }
  // Rows this long are printed in several batches as the sink fills, and only a row's first value
  // goes without a space, so a separator lost or doubled between batches would show here.
  EXPECT_EQ(printed(3, 5000, values), expected + "]\n");
}

}  // namespace
