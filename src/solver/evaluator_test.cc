#include "solver/evaluator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "solve_driver.h"
#include "solver/reader.h"
#include "solver/solve.h"
#include "solver/status.h"
#include "test_support.h"

using namespace mxcalc;
using namespace mxcalc_test;

namespace {

std::vector<int32_t> elements(const matrix_t& m) {
  return std::vector<int32_t>(m.data, m.data + element_count(m));
}

// Sums continue left to right, a "-" negates its whole term, and "*" binds
// tighter; a failure leaves no value behind.
TEST(EvalSum, WholeExpressionsOverStoredMatrices) {
  table_reset reset;
  byte_source defs = string_source("A=[1 2]\nB=[10 20]\nC=[3; 4]\nD=[2]\n\n");
  ASSERT_EQ(read_definitions(defs), status_ok);
  struct {
    const char* expression;
    int status;
    const char* result;
  } cases[] = {
      {"A", status_ok, "[1 2]\n"},
      {"A+B", status_ok, "[11 22]\n"},
      {"A-B+A", status_ok, "[-8 -16]\n"},
      {"A-A*C*D*A-B", status_ok, "[-31 -62]\n"},  // the product is negated whole
      {"B*C", status_ok, "[110]\n"},
      {"A+C", status_invalid, nullptr},
      {"A+", status_invalid, nullptr},
      {"", status_invalid, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expression);
    byte_source in = string_source(c.expression);
    eval_value out;
    ASSERT_EQ(eval_sum(in, &out), c.status);
    if (c.status == status_ok) {
      EXPECT_EQ(matrix_text(out.value), c.result);
    }
    release_value(out);
  }
}

TEST(EvalSum, NeverChangesTheStoredMatrices) {
  table_reset reset;
  byte_source defs = string_source("A=[1 2; 3 4]\nB=[0 1; 1 0]\n\n");
  ASSERT_EQ(read_definitions(defs), status_ok);
  std::vector<int32_t> a = elements(mat[0]), b = elements(mat[1]);
  for (const char* expr : {"A", "-", "B-A", "A-A*B", "A*B*A-B*B-A+B", "A*B*A-B*B-A+B*", "B+A-"}) {
    SCOPED_TRACE(expr);
    byte_source in = string_source(expr);
    eval_value out;
    if (eval_sum(in, &out) == status_ok) release_value(out);
    EXPECT_EQ(elements(mat[0]), a);
    EXPECT_EQ(elements(mat[1]), b);
  }
}

// A million terms, a third of them products: linear time, bounded stack.
TEST(EvalSum, AMillionTermExpression) {
  std::string input = "A=[1 2; 3 4]\nB=[0 1; 1 0]\n\n";
  const std::string group = "A*B*B-A*B+A*B-A+";  // four terms adding up to zero
  for (int i = 0; i < 250000; ++i) input += group;
  input += "A\n";  // 1,000,001 terms
  EXPECT_EQ(run_solve(input), solved("[1 2; 3 4]\n"));
  std::string failing = input;
  failing.insert(failing.size() - 1, "*B*B*A");  // 2x2 times 2x2: still fine
  EXPECT_EQ(run_solve(failing), solved("[7 10; 15 22]\n"));
  failing.back() = ')';
  EXPECT_EQ(run_solve(failing), invalid);
}

}  // namespace
