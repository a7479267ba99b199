// Every product kernel this machine runs, against the plain triple loop in the
// order row, column, inner index, at sizes around the tile edges.
#include "solver/product_kernel.h"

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

std::vector<std::pair<std::string, product_kernel>> kernels() {
  std::vector<std::pair<std::string, product_kernel>> all{{"portable", multiply_add_portable}};
  if (product_kernel avx2 = avx2_kernel()) all.emplace_back("avx2", avx2);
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
  for (const auto& [name, kernel] : kernels()) {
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
  for (const auto& [name, kernel] : kernels()) {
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

TEST(ProductKernel, TheAvx2KernelIsUsedWhereTheProcessorHasIt) {
#if defined(MXCALC_PORTABLE)
  GTEST_SKIP() << "a portable build has no AVX2 kernel";
#elif defined(__x86_64__)
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2")) GTEST_SKIP() << "this processor has no AVX2";
  ASSERT_NE(avx2_kernel(), nullptr) << "the AVX2 kernel was not built";
  EXPECT_EQ(best_kernel(), avx2_kernel());
#else
  GTEST_SKIP() << "not an x86-64 machine";
#endif
}

TEST(ProductKernel, APortableBuildRunsThePortableKernel) {
#if defined(MXCALC_PORTABLE) || !defined(__x86_64__)
  EXPECT_EQ(avx2_kernel(), nullptr);
  EXPECT_EQ(best_kernel(), multiply_add_portable);
#else
  GTEST_SKIP() << "this build may choose the AVX2 kernel";
#endif
}

}  // namespace
