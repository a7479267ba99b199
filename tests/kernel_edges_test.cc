// Every path boundary of the kernel entries, on both sides, at every lane
// position, on every row the machine has: where a printer takes a shorter
// field (magnitudes below 1000, below 10000), where a product may use 8 or
// 16 bits, where narrowing to 16 bits stops. One table per entry.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel_rows.h"
#include "solver/kernel_table.h"
#include "solver/solve_text.h"
#include "test_support.h"

namespace mxcalc_test {
namespace {

struct KernelEdges : KernelRowTest {};
MXCALC_ON_EVERY_KERNEL_ROW(KernelEdges);

template <typename element>
std::string spaced(const std::vector<element>& v) {
  std::string text;
  for (element x : v) text += " " + std::to_string(x);
  return text;
}

// Runs of small values with one value of the edge at each position.
template <typename element>
std::vector<std::vector<element>> runs_with(element edge, std::initializer_list<size_t> lengths) {
  std::vector<std::vector<element>> runs;
  for (size_t length : lengths) {
    for (size_t at = 0; at < length; ++at) {
      std::vector<element> v(length);
      for (size_t i = 0; i < length; ++i) v[i] = static_cast<element>(static_cast<int>(i % 19) - 9);
      v[at] = edge;
      runs.push_back(v);
    }
  }
  return runs;
}

// A run printed as the solver prints a one-row matrix, which goes through
// the row's writer where it has one and the plain loops otherwise.
template <typename element>
void check_printed_runs(const std::vector<element>& edges, std::initializer_list<size_t> lengths) {
  for (element edge : edges) {
    for (const auto& v : runs_with<element>(edge, lengths)) {
      std::string values = spaced(v);
      std::string input = "A=[" + values.substr(1) + "]\n\nA\n";
      ASSERT_EQ(mxcalc::solve_text(input).out, "[" + values.substr(1) + "]\n")
          << "edge " << edge << " in a run of " << v.size();
    }
  }
}

TEST_P(KernelEdges, NarrowPrinterAtEveryFieldBoundary) {
  narrow_definitions narrow(0, 1);  // every definition kept in 16 bits
  check_printed_runs<int16_t>(
      {99, 100, 999, 1000, -999, -1000, 9999, 10000, -9999, -10000, 32767, -32768},
      {16, 17, 31, 32, 33, 48, 64});
}

TEST_P(KernelEdges, WidePrinterAtEveryFieldBoundary) {
  check_printed_runs<int32_t>(
      {999, 1000, -999, -1000, 9999, 10000, -9999, -10000, 99999999, 100000000, -99999999,
       -100000000, 32768, -32769, INT32_MAX, INT32_MIN},
      {16, 17, 31, 32, 33});
}

// c = a * b in wrapping 32-bit arithmetic, the plain way.
std::vector<uint32_t> plain_product(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                                    size_t m, size_t k, size_t n) {
  std::vector<uint32_t> c(m * n, 0);
  for (size_t i = 0; i < m; ++i)
    for (size_t j = 0; j < n; ++j)
      for (size_t p = 0; p < k; ++p) c[i * n + j] += a[i * k + p] * b[p * n + j];
  return c;
}

using narrow_product = bool (*)(const uint32_t*, const uint32_t*, uint32_t*, size_t, size_t, size_t,
                                mxcalc::product_mode);

// One value of the edge, first or last, in a or in b: the product applies
// exactly where every value fits, and then gives the plain product; where it
// does not apply, c is as it was.
void check_range_edges(narrow_product product, const std::vector<int32_t>& inside,
                       const std::vector<int32_t>& outside) {
  // Large enough that the narrow products take it (64^3 multiply-adds),
  // with partial vectors and blocks in every dimension.
  const size_t m = 65, k = 67, n = 70;
  for (bool fits : {true, false}) {
    for (int32_t edge : fits ? inside : outside) {
      for (bool in_a : {true, false}) {
        for (bool last : {false, true}) {
          std::vector<uint32_t> a(m * k), b(k * n);
          for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint32_t>(int32_t(i % 13) - 6);
          for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint32_t>(int32_t(i % 11) - 5);
          std::vector<uint32_t>& f = in_a ? a : b;
          f[last ? f.size() - 1 : 0] = static_cast<uint32_t>(edge);
          std::vector<uint32_t> c(m * n, 0xdeadbeef);
          bool applied =
              product(a.data(), b.data(), c.data(), m, k, n, mxcalc::product_mode::overwrite);
          SCOPED_TRACE("edge " + std::to_string(edge) + (in_a ? " in a" : " in b") +
                       (last ? ", last" : ", first"));
          ASSERT_EQ(applied, fits);
          if (fits) {
            ASSERT_EQ(c, plain_product(a, b, m, k, n));
          } else {
            ASSERT_EQ(c, std::vector<uint32_t>(m * n, 0xdeadbeef));
          }
        }
      }
    }
  }
}

TEST_P(KernelEdges, EightBitProductAtTheEdgesOfItsRange) {
  if (mxcalc::kernels().int8_product == nullptr) GTEST_SKIP() << "no 8-bit product in this row";
  check_range_edges(mxcalc::kernels().int8_product, {127, -128}, {128, -129, 32767, INT32_MIN});
}

TEST_P(KernelEdges, SixteenBitProductAtTheEdgesOfItsRange) {
  if (mxcalc::kernels().int16_product == nullptr) GTEST_SKIP() << "no 16-bit product in this row";
  check_range_edges(mxcalc::kernels().int16_product, {32767, -32768, 127, -129},
                    {32768, -32769, INT32_MAX, INT32_MIN});
}

// The edge as the last value of every partial step (and of whole ones).
TEST_P(KernelEdges, NarrowingStopsExactlyAtSixteenBits) {
  const mxcalc::kernel_row& row = mxcalc::kernels();
  struct edge {
    int32_t value;
    bool fits;
  } edges[] = {{32767, true}, {-32768, true}, {32768, false}, {-32769, false}, {65535, false}};
  for (const edge& e : edges) {
    for (int64_t count = 1; count <= 70; ++count) {
      std::vector<int32_t> from(static_cast<size_t>(count));
      for (int64_t i = 0; i < count; ++i)
        from[static_cast<size_t>(i)] = int32_t(i * 997 % 65536) - 32768;
      from.back() = e.value;
      std::vector<int16_t> to(static_cast<size_t>(count), 0);
      SCOPED_TRACE(std::to_string(e.value) + " last of " + std::to_string(count));
      ASSERT_EQ(row.narrow_values(from.data(), count, to.data()), e.fits);
      ASSERT_EQ(row.fits_in_16_bits(reinterpret_cast<const uint32_t*>(from.data()),
                                    static_cast<size_t>(count)),
                e.fits);
      if (e.fits) {
        for (int64_t i = 0; i < count; ++i) ASSERT_EQ(to[size_t(i)], from[size_t(i)]) << i;
      }
    }
  }
}

}  // namespace
}  // namespace mxcalc_test
