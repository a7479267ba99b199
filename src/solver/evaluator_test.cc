#include "solver/evaluator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "io/output_sink.h"
#include "solve_driver.h"
#include "solver/printer.h"
#include "solver/solve.h"
#include "solver/status.h"

using namespace mxcalc;

namespace {

struct table_reset {
  ~table_reset() { release_table(); }
};

std::string text(const matrix_t& m) {
  string_sink out;
  print_result(m, out.sink);
  return out.str();
}

std::vector<int32_t> elements(const matrix_t& m) {
  return std::vector<int32_t>(m.data, m.data + element_count(m));
}

// The left operand and the pending operator of a call continue a sum.
TEST(EvalSum, ContinuesALeftOperandWithEachOperatorCode) {
  table_reset reset;
  byte_source defs = string_source("A=[1 2]\nB=[10 20]\nC=[3; 4]\nD=[2]\n\n");
  ASSERT_EQ(read_definitions(defs), status_ok);
  const matrix_t& a = *find_matrix('A');
  struct {
    int op;
    const char* rest;
    int status;
    const char* result;
  } cases[] = {
      {OP_END, "", status_ok, "[1 2]\n"},
      {op_plus, "B", status_ok, "[11 22]\n"},
      {op_minus, "B+A", status_ok, "[-8 -16]\n"},
      {op_minus, "A*C*D*A-B", status_ok, "[-31 -62]\n"},  // the first term is negated whole
      {op_plus, "C", status_invalid, nullptr},
      {op_plus, "", status_invalid, nullptr},
      {0, "B*C", status_ok, "[110]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rest);
    byte_source in = string_source(c.rest);
    evaluated out;
    ASSERT_EQ(eval_sum(in, c.op == 0 ? nullptr : &a, c.op, &out), c.status);
    if (c.status == status_ok) {
      EXPECT_EQ(text(out.value), c.result);
    }
    release_evaluated(out);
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
    evaluated out;
    int status = eval_sum(in, nullptr, 0, &out);
    if (status == status_ok) release_evaluated(out);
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
  EXPECT_EQ(mxcalc_test::run_solve(input), mxcalc_test::solved("[1 2; 3 4]\n"));
  std::string failing = input;
  failing.insert(failing.size() - 1, "*B*B*A");  // 2x2 times 2x2: still fine
  EXPECT_EQ(mxcalc_test::run_solve(failing), mxcalc_test::solved("[7 10; 15 22]\n"));
  failing.back() = ')';
  EXPECT_EQ(mxcalc_test::run_solve(failing), mxcalc_test::invalid);
}

}  // namespace
