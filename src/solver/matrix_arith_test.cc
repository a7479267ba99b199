/*
 * Checks the matrix operations by comparing a result's printed text with a literal, which covers
 * shape and values at once. One table drives sums and products through a shared function-pointer
 * type, including wrap-around, empty operands and rejected shapes; a second test covers negation
 * and copying.
 */
#include "solver/matrix_arith.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "io/output_sink.h"
#include "solver/printer.h"
#include "solver/status.h"

using namespace mxcalc;

namespace {

// A matrix that frees itself; built from rows of values.
struct owned {
  matrix_t m{};
  owned() = default;
  owned(int rows, int cols, std::vector<int32_t> values) {
    // Elements beyond the given values stay uninitialised, so the cases that pass {} for a
    // non-empty shape are ones rejected before any element is read.
    m = {allocate_elements(rows * cols), cols, rows, 0};
    for (size_t i = 0; i < values.size(); ++i) m.data[i] = values[i];
  }
  // A copy would free the same buffer twice.
  owned(const owned&) = delete;
  ~owned() { std::free(m.data); }
};

std::string text(const matrix_t& m) {
  string_sink out;
  print_result(m, out.sink);
  return out.str();
}

TEST(Arithmetic, SumsAndProductsWrapAround) {
  using op = int (*)(const matrix_t&, const matrix_t&, matrix_t*);
  // Expected values are modulo 2^32. For "max * max + max * max", (2^31 - 1)^2 = 2^62 - 2^32 + 1,
  // which leaves 1, and the two terms sum to 2.
  struct {
    const char* what;
    op operation;
    owned left, right;
    int status;
    const char* result;
  } cases[] = {
      {"max + 1", add_matrices, {1, 1, {2147483647}}, {1, 1, {1}}, 0, "[-2147483648]\n"},
      {"min + min", add_matrices, {1, 1, {INT32_MIN}}, {1, 1, {INT32_MIN}}, 0, "[0]\n"},
      {"2x3 + 3x2", add_matrices, {2, 3, {}}, {3, 2, {}}, status_invalid, nullptr},
      {"0x0 + 0x0", add_matrices, {0, 0, {}}, {0, 0, {}}, 0, "[]\n"},
      {"0x0 + 1x1", add_matrices, {0, 0, {}}, {1, 1, {1}}, status_invalid, nullptr},
      {"65536 * 65536", multiply_matrices, {1, 1, {65536}}, {1, 1, {65536}}, 0, "[0]\n"},
      {"1x2 * 2x1", multiply_matrices, {1, 2, {1, 2}}, {2, 1, {3, 4}}, 0, "[11]\n"},
      {"2x1 * 1x2", multiply_matrices, {2, 1, {3, 4}}, {1, 2, {1, 2}}, 0, "[3 6; 4 8]\n"},
      {"2x3 * 3x2",
       multiply_matrices,
       {2, 3, {1, 2, 3, 4, 5, 6}},
       {3, 2, {1, 0, 0, 1, 1, 1}},
       0,
       "[4 5; 10 11]\n"},
      {"2x3 * 2x3", multiply_matrices, {2, 3, {}}, {2, 3, {}}, status_invalid, nullptr},
      {"max * max + max * max",
       multiply_matrices,
       {1, 2, {INT32_MAX, INT32_MAX}},
       {2, 1, {INT32_MAX, INT32_MAX}},
       0,
       "[2]\n"},
      {"min * -1", multiply_matrices, {1, 1, {INT32_MIN}}, {1, 1, {-1}}, 0, "[-2147483648]\n"},
      {"0x0 * 0x0", multiply_matrices, {0, 0, {}}, {0, 0, {}}, 0, "[]\n"},
      {"0x0 * 1x1", multiply_matrices, {0, 0, {}}, {1, 1, {1}}, status_invalid, nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // No operation yields a null buffer with -7 rows on success, so these values surviving shows
    // that a failure left out alone.
    matrix_t out{nullptr, -7, -7, 0};
    ASSERT_EQ(c.operation(c.left.m, c.right.m, &out), c.status);
    if (c.status != status_ok) {
      EXPECT_EQ(out.data, nullptr) << "a failing operation writes nothing";
      EXPECT_EQ(out.rows, -7);
      continue;
    }
    EXPECT_EQ(text(out), c.result);
    std::free(out.data);
  }
}

TEST(Arithmetic, NegationWrapsAndACopyHasStorageOfItsOwn) {
  // INT32_MIN is its own negation here: 0 - 2^31 modulo 2^32 is 2^31 again.
  owned m(2, 2, {0, -5, 7, INT32_MIN});
  matrix_t copy;
  ASSERT_EQ(copy_matrix(m.m, &copy), status_ok);
  negate_matrix(copy);
  EXPECT_EQ(text(copy), "[0 5; -7 -2147483648]\n");
  // The source still prints its old values, so the copy shares no storage with it.
  EXPECT_EQ(text(m.m), "[0 -5; 7 -2147483648]\n");
  std::free(copy.data);
}

}  // namespace
