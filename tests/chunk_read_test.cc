// Each kernel row's chunk read on its own: whatever it takes must be whole
// numbers, the values those bytes hold, and it must stop before anything it
// does not take. Random rows of numbers of 1 to 20 digits, signs and every
// kind of white space, at each of 64 alignments, in buffers that end where
// the text does, so that a read past the end is AddressSanitizer's to see.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kernel_rows.h"
#include "reference_model.h"
#include "solver/chunk_read.h"

using namespace mxcalc;
using namespace mxcalc_test;

namespace {

struct ChunkRead : KernelRowTest {};
MXCALC_ON_EVERY_KERNEL_ROW(ChunkRead);

// Numbers of up to max_digits digits, joined by white space, a sign or
// nothing but the sign; now and then a stray byte, a bare sign or ';'.
std::string random_row(std::mt19937& rng, int max_digits, size_t bytes) {
  static const char* joins[] = {" ", " ", " ", "  ", "\t", "\n", "\r\v\f", " -", "-", "+", " +"};
  static const char* strays[] = {";", "x", "- ", "+-1", "]"};
  std::string row;
  while (row.size() < bytes) {
    int digits = 1 + static_cast<int>(rng() % static_cast<unsigned>(max_digits));
    for (int d = 0; d < digits; ++d) row += static_cast<char>('0' + rng() % 10);
    row += rng() % 400 == 0 ? strays[rng() % 5] : joins[rng() % 11];
  }
  return row;
}

// The values of the numbers in text, which is whole numbers and white space.
std::vector<int32_t> plain_values(const std::string& text) {
  std::vector<int32_t> values;
  size_t at = 0;
  for (;;) {
    long long value;
    size_t used;
    if (!reference_read_int(std::string_view(text).substr(at), &value, &used)) break;
    values.push_back(static_cast<int32_t>(value));
    at += used;
  }
  return values;
}

TEST_P(ChunkRead, TakesWholeNumbersAndTheirValuesAtEveryAlignment) {
  chunk_reader read_chunks = mxcalc::kernels().read_chunks;
  if (read_chunks == nullptr) GTEST_SKIP() << "this row has no chunk read";
  std::mt19937 rng(11);
  size_t failures = 0, values_taken = 0;
  for (int max_digits : {3, 4, 8, 11, 16, 20}) {
    for (int trial = 0; trial < 6; ++trial) {
      // The byte before p is not a digit or a sign.
      std::string text = " " + random_row(rng, max_digits, 2000);
      for (size_t shift = 0; shift < 64 && failures < 5; ++shift) {
        auto buffer = std::make_unique<unsigned char[]>(shift + text.size());
        std::copy(text.begin(), text.end(), buffer.get() + shift);
        const unsigned char* p = buffer.get() + shift + 1;
        size_t available = text.size() - 1;
        std::vector<int32_t> out(available / 2 + 64);
        chunk_run run = read_chunks(p, available, out.data(), out.size());
        ASSERT_LE(run.bytes, available);
        std::string taken(reinterpret_cast<const char*>(p), run.bytes);
        std::vector<int32_t> want = plain_values(taken);
        out.resize(run.values);
        values_taken += run.values;
        // What was taken ends a number: the byte after it is not a digit.
        bool whole = run.bytes == 0 || run.bytes == available || !std::isdigit(p[run.bytes]);
        if (out != want || !whole || taken.find_first_of(";x]") != std::string::npos) {
          ++failures;
          ADD_FAILURE() << "digits up to " << max_digits << ", shift " << shift << ": took "
                        << run.bytes << " bytes, " << run.values << " values, of\n"
                        << text.substr(1, run.bytes + 40);
        }
      }
    }
  }
  EXPECT_GT(values_taken, 100000u);  // the chunk read ran, not only its stops
}

}  // namespace
