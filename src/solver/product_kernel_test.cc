// The products of every kernel row this machine runs, against the plain
// triple loop in the order row, column, inner index, at sizes around the tile
// edges.
#include "solver/product_kernel.h"

#include "solver/cpu_features.h"
#include "solver/isa/target.h"
#include "solver/kernel_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace mxcalc;

namespace {

std::vector<uint32_t> plain_product(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                                    std::vector<uint32_t> c, size_t m, size_t k, size_t n,
                                    product_mode mode) {
  for (size_t i = 0; i < m; ++i)
    for (size_t j = 0; j < n; ++j) {
      uint32_t sum = 0;
      for (size_t p = 0; p < k; ++p) sum += a[i * k + p] * b[p * n + j];
      if (mode == product_mode::overwrite) c[i * n + j] = sum;
      if (mode == product_mode::add) c[i * n + j] += sum;
      if (mode == product_mode::subtract) c[i * n + j] -= sum;
    }
  return c;
}

std::vector<std::pair<std::string, product_kernel>> product_rows() {
  std::vector<std::pair<std::string, product_kernel>> all;
  for (const kernel_row* row : available_kernel_rows()) all.emplace_back(row->name, row->product);
  return all;
}

std::vector<uint32_t> random_words(std::mt19937& rng, size_t count) {
  std::vector<uint32_t> v(count);
  for (uint32_t& x : v) x = rng() % 3 == 0 ? rng() : rng() % 101 - 50;
  return v;
}

TEST(ProductKernel, EveryKernelEqualsThePlainLoop) {
  const size_t sizes[] = {1, 2, 5, 6, 7, 8, 12, 15, 16, 17, 31, 33, 64, 67};
  std::mt19937 rng(7);
  for (const auto& [name, kernel] : product_rows()) {
    for (size_t m : sizes)
      for (size_t n : sizes)
        for (size_t k : {size_t{1}, size_t{3}, size_t{4}, size_t{8}, size_t{16}, size_t{45}}) {
          for (product_mode mode :
               {product_mode::overwrite, product_mode::add, product_mode::subtract}) {
            SCOPED_TRACE(name + " " + std::to_string(m) + "x" + std::to_string(k) + " * " +
                         std::to_string(k) + "x" + std::to_string(n) + " mode " +
                         std::to_string(static_cast<int>(mode)));
            auto a = random_words(rng, m * k), b = random_words(rng, k * n),
                 c = random_words(rng, m * n);
            auto expected = plain_product(a, b, c, m, k, n, mode);
            kernel(a.data(), b.data(), c.data(), m, k, n, mode);
            ASSERT_EQ(c, expected);
          }
        }
  }
}

// Long rows and columns, empty shapes, and the extreme values: INT32_MAX,
// INT32_MIN and -1 (INT32_MIN * -1 wraps to itself).
TEST(ProductKernel, LongRowsAndColumnsAndTheExtremes) {
  struct {
    size_t m, k, n;
  } shapes[] = {{1, 300, 1},   {1, 1, 300}, {300, 1, 1}, {1, 200, 301}, {301, 200, 1},
                {97, 130, 41}, {0, 0, 0},   {0, 7, 9},   {9, 7, 0},     {9, 0, 9}};
  std::mt19937 rng(11);
  for (const auto& [name, kernel] : product_rows()) {
    for (const auto& s : shapes) {
      SCOPED_TRACE(name + " " + std::to_string(s.m) + "x" + std::to_string(s.k) + "x" +
                   std::to_string(s.n));
      std::vector<uint32_t> a(s.m * s.k, 0x7fffffffu), b(s.k * s.n, 0x80000000u);
      for (size_t i = 0; i < a.size(); i += 3) a[i] = rng();
      for (size_t i = 1; i < a.size(); i += 3) a[i] = 0xffffffffu;  // INT32_MIN * -1
      std::vector<uint32_t> c(s.m * s.n, 0xffffffffu);
      auto expected = plain_product(a, b, c, s.m, s.k, s.n, product_mode::subtract);
      kernel(a.data(), b.data(), c.data(), s.m, s.k, s.n, product_mode::subtract);
      ASSERT_EQ(c, expected);
    }
  }
}

// Values of 16 bits, and of 8, the extremes often: -32768 * -32768 twice is
// 2^31, which wraps to -2^31 in the sum of a pair, as it must; -128 is the
// 8-bit product's offset value. Large enough to take the narrow products
// where they run; odd inner sizes (padded words), inner sizes past a panel's
// words (1024: 2048 values of 16 bits, 4096 of 8), rows past a block of
// them, columns past a group of strips, partial tiles.
TEST(ProductKernel, NarrowValuesGiveThePlainLoopsProducts) {
  struct {
    size_t m, k, n;
  } shapes[] = {{64, 64, 64},  {65, 63, 67},   {7, 1001, 40},   {100, 31, 97},
                {13, 2600, 8}, {20, 4200, 40}, {125, 1030, 140}};
  std::mt19937 rng(13);
  for (int bits : {16, 8}) {
    const uint32_t low = bits == 16 ? 0xFFFF8000u : 0xFFFFFF80u;  // -32768, -128
    const uint32_t high = bits == 16 ? 32767u : 127u;
    for (const auto& s : shapes) {
      for (int fill = 0; fill < 3; ++fill) {
        auto narrow_words = [&](size_t count) {
          std::vector<uint32_t> v(count);
          for (uint32_t& x : v) {
            uint32_t r = rng();
            x = fill == 0    ? low                        // all the lowest
                : fill == 1  ? (r % 4 == 0 ? high : low)  // the two extremes
                : bits == 16 ? static_cast<uint32_t>(static_cast<int16_t>(r))
                             : static_cast<uint32_t>(static_cast<int8_t>(r));
          }
          return v;
        };
        auto a = narrow_words(s.m * s.k), b = narrow_words(s.k * s.n);
        for (product_mode mode :
             {product_mode::overwrite, product_mode::add, product_mode::subtract}) {
          SCOPED_TRACE(std::to_string(bits) + " bits, " + std::to_string(s.m) + "x" +
                       std::to_string(s.k) + "x" + std::to_string(s.n) + " fill " +
                       std::to_string(fill) + " mode " + std::to_string(static_cast<int>(mode)));
          auto c = random_words(rng, s.m * s.n);
          auto expected = plain_product(a, b, c, s.m, s.k, s.n, mode);
          for (const kernel_row* row : available_kernel_rows()) {
            for (auto narrow : {row->int16_product, bits == 8 ? row->int8_product : nullptr}) {
              if (narrow == nullptr) continue;
              auto direct = c;
              ASSERT_TRUE(narrow(a.data(), b.data(), direct.data(), s.m, s.k, s.n, mode))
                  << row->name;
              ASSERT_EQ(direct, expected) << row->name;
            }
          }
          for (const auto& [name, kernel] : product_rows()) {
            auto through_kernel = c;
            kernel(a.data(), b.data(), through_kernel.data(), s.m, s.k, s.n, mode);
            ASSERT_EQ(through_kernel, expected) << name;
          }
        }
      }
    }
  }
}

// One value out of 16 bits (or out of 8) anywhere in either factor turns
// the 16-bit (or 8-bit) product down, c untouched, and the kernel still gets
// the product right.
TEST(ProductKernel, OneWideValueTurnsTheNarrowProductDown) {
  const size_t m = 70, k = 66, n = 64;
  std::mt19937 rng(17);
  for (uint32_t wide : {128u, 0xFFFFFF7Fu, 32768u, 0xFFFF7FFFu, 0x80000000u}) {
    const bool fits_16 = wide == 128u || wide == 0xFFFFFF7Fu;
    for (bool in_a : {true, false}) {
      for (int where = 0; where < 4; ++where) {  // first, each side of 1024, last
        std::vector<uint32_t> a(m * k), b(k * n);
        for (uint32_t& x : a) x = rng() % 200 - 100;
        for (uint32_t& x : b) x = rng() % 200 - 100;
        auto& factor = in_a ? a : b;
        const size_t positions[] = {0, 1023, 1024, factor.size() - 1};
        factor[positions[where]] = wide;
        auto c = random_words(rng, m * n);
        auto expected = plain_product(a, b, c, m, k, n, product_mode::add);
        for (const kernel_row* row : available_kernel_rows()) {
          auto through = c;
          for (auto narrow : {row->int8_product, fits_16 ? nullptr : row->int16_product}) {
            if (narrow == nullptr) continue;
            ASSERT_FALSE(narrow(a.data(), b.data(), through.data(), m, k, n, product_mode::add));
            ASSERT_EQ(through, c) << "untouched";
          }
          row->product(a.data(), b.data(), through.data(), m, k, n, product_mode::add);
          ASSERT_EQ(through, expected) << row->name << ": " << wide << " at " << positions[where]
                                       << (in_a ? " of a" : " of b");
        }
      }
    }
  }
}

// Inner sizes past the panels' blocks of rows (128 and 1024), rows of a past
// a block of them, columns past a group of strips packed together,
// full-range and 16-bit values, odd widths: the tiles' blocking and masked
// edges.
TEST(ProductKernel, LongInnerSizesAcrossThePanelBlocks) {
  struct {
    size_t m, k, n;
  } shapes[] = {{13, 300, 37}, {30, 257, 70},    {25, 129, 16},
                {12, 513, 33}, {250, 1100, 170}, {121, 1030, 129}};
  std::mt19937 rng(23);
  for (const auto& s : shapes) {
    for (bool short_values : {false, true}) {
      auto words = [&](size_t count) {
        std::vector<uint32_t> v = random_words(rng, count);
        if (short_values) {
          for (uint32_t& x : v) x = static_cast<uint32_t>(static_cast<int16_t>(x));
        }
        return v;
      };
      auto a = words(s.m * s.k), b = words(s.k * s.n), c = random_words(rng, s.m * s.n);
      for (product_mode mode : {product_mode::overwrite, product_mode::subtract}) {
        auto expected = plain_product(a, b, c, s.m, s.k, s.n, mode);
        for (const auto& [name, kernel] : product_rows()) {
          auto got = c;
          kernel(a.data(), b.data(), got.data(), s.m, s.k, s.n, mode);
          ASSERT_EQ(got, expected)
              << name << " " << s.m << "x" << s.k << "x" << s.n << (short_values ? " 16-bit" : "");
        }
      }
    }
  }
}

TEST(ProductKernel, SixteenBitValuesAreToldFromWiderOnes) {
  struct {
    uint32_t value;
    bool fits;
  } cases[] = {{0, true},           {32767, true},        {0xFFFF8000u, true},
               {0xFFFFFFFFu, true}, {32768, false},       {0xFFFF7FFFu, false},
               {65535, false},      {0x80000000u, false}, {0x7FFFFFFFu, false},
               {0x00010000u, false}};
  for (const auto& one : cases) {
    for (size_t count : {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{1031}, size_t{2100}}) {
      for (size_t at : {size_t{0}, count / 2, count - 1}) {
        std::vector<uint32_t> v(count, 5);
        v[at] = one.value;
        for (const kernel_row* row : available_kernel_rows()) {
          EXPECT_EQ(row->fits_in_16_bits(v.data(), count), one.fits)
              << row->name << ": " << one.value << " at " << at << " of " << count;
        }
      }
    }
  }
}

// The choice, in one place: the first row of the priority order that the
// processor runs; a row it cannot run is refused, never used.
TEST(KernelTable, ChoosesTheFirstRowTheProcessorRuns) {
  std::vector<const kernel_row*> rows = available_kernel_rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_STREQ(rows.back()->name, "portable") << "the portable row runs anywhere, last";
  const cpu_features& cpu = this_cpu();
  bool avx2 = cpu.avx2 && cpu.bmi1 && cpu.bmi2 && cpu.popcnt;
  bool vnni =
      avx2 && !cpu.slow_pdep_pext && cpu.avx512f && cpu.avx512bw && cpu.avx512vl && cpu.avx512vnni;
  std::vector<std::string> want;
#if MXCALC_X86_VARIANTS
  if (vnni && cpu.full_rate_512) want.push_back("avx512");
  if (vnni) want.push_back("avx512-ymm");
  if (avx2 && !cpu.slow_pdep_pext) want.push_back("avx2");
  if (avx2) want.push_back("avx2-slow-pdep");  // wherever BMI2 is, for the tests
#else
  (void)vnni;
#endif
  want.push_back("portable");
  std::vector<std::string> got;
  for (const kernel_row* row : rows) got.push_back(row->name);
  EXPECT_EQ(got, want);
  std::string before = kernels().name;
  EXPECT_EQ(use_kernel_row("no-such-row"), -1);
  EXPECT_EQ(kernels().name, before) << "a refused row changes nothing";
  for (const kernel_row* row : rows) {
    EXPECT_EQ(use_kernel_row(row->name), 0);
    EXPECT_EQ(&kernels(), row);
    EXPECT_EQ(row->classify_chunk == nullptr, row->read_chunks == nullptr) << row->name;
  }
  use_kernel_row(before);
}

}  // namespace
