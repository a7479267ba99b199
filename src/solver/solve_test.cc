// The solver end to end, in-process: input text in, status and both streams out.
#include "solver/solve.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "solve_driver.h"

using namespace mxcalc_test;

namespace {

// The whole outcome is one run_result, so a single comparison covers it and the same value serves
// every run in check_all.
struct solve_case {
  std::string input;
  run_result expected;
};

// Holds each input to one expected value in three runs. The trace prints the text escaped, since
// many inputs hold newlines and control bytes, and EXPECT rather than ASSERT lets the remaining
// cases run after a failure.
void check_all(const std::vector<solve_case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.input));
    EXPECT_EQ(run_solve(c.input), c.expected);
    // With one byte per read, every number and every pair of neighbouring tokens is split between
    // reads.
    EXPECT_EQ(run_solve_chunked(c.input, 1), c.expected) << "read one byte at a time";
    EXPECT_EQ(reference_solve(c.input), c.expected) << "the reference model disagrees";
  }
}

// Outside the brackets only spaces and tabs are skipped, so a '\r' or a misplaced newline there is
// invalid. Inside, a newline merely separates numbers: "1 2\n3 4" is one row of four, as only ';'
// ends a row. A sign starts a new number even without a blank, so "1-2" reads as 1 and -2.
TEST(Definitions, BlanksOutsideAndWhiteSpaceInsideTheBrackets) {
  check_all({
      {"A = [ 1 2 ]\n\nA\n", solved("[1 2]\n")},
      {" \t A\t=\t[1 2] \t\n\nA\n", solved("[1 2]\n")},
      {"A=[1 2\n3 4]\n\nA\n", solved("[1 2 3 4]\n")},
      {"A=[1;\n2]\n\nA\n", solved("[1; 2]\n")},
      {"A=[\v\f\r1\r\n\t2 ;\r3\n4\n]\n\nA\n", solved("[1 2; 3 4]\n")},
      {"A=[1-2]\n\nA\n", solved("[1 -2]\n")},
      {"A=[+7]\n\nA\n", solved("[7]\n")},
      {"A=[007 -00]\n\nA\n", solved("[7 0]\n")},
      {"A=[1]\n \t \nA\n", solved("[1]\n")},  // a line of blanks ends the definitions
      {"A=[1 2]x\n\nA\n", invalid},
      {"A=[1 2] ;\n\nA\n", invalid},
      {"A=[1 2]\r\n\nA\n", invalid},
      {"A=[1 2]\n\r\nA\n", invalid},
      {"A\n=[1]\n\nA\n", invalid},
      {"A=\n[1]\n\nA\n", invalid},
  });
}

// The case with a zero byte passes its length, 9, because a plain literal would end at that byte
// and test a cut-off definition instead.
TEST(Definitions, NamesAndBrackets) {
  check_all({
      {"a=[1]\n\nA\n", invalid},
      {"AB=[1]\n\nA\n", invalid},
      {"1=[1]\n\nA\n", invalid},
      {"A:[1]\n\nA\n", invalid},
      {"A=(1)\n\nA\n", invalid},
      {"A=[1,2]\n\nA\n", invalid},
      {"A=[1 2x]\n\nA\n", invalid},
      {"A=[1 -]\n\nA\n", invalid},  // a sign with no digit stays unread
      {"A=[1 - 2]\n\nA\n", invalid},
      {"A=[+-1]\n\nA\n", invalid},
      {"\x80=[1]\n\nA\n", invalid},
      {"A=[1\x80]\n\nA\n", invalid},
      {std::string("A=[1\0]\n\nA\n", 9), invalid},
      {"Z=[26]\n\nZ\n", solved("[26]\n")},
  });
}

// Rows must have equal counts, and an empty row counts 0. So "[;;]" is three equal rows and prints
// as "[]", while "[1 2;]" has rows of 2 and 0 and fails.
TEST(Definitions, RowsAndEmptyMatrices) {
  check_all({
      {"A=[1 2; 3]\n\nA\n", invalid},
      {"A=[1; 2 3]\n\nA\n", invalid},
      {"A=[]\n\nA\n", solved("[]\n")},
      {"A=[ ]\n\nA\n", solved("[]\n")},
      {"A=[;]\n\nA\n", solved("[]\n")},
      {"A=[;;]\n\nA\n", solved("[]\n")},
      {"A=[;1]\n\nA\n", invalid},
      {"A=[1 2;]\n\nA\n", invalid},
      {"A=[1 2;;3 4]\n\nA\n", invalid},
      {"A=[1 2; 3 4; 5 6]\n\nA\n", solved("[1 2; 3 4; 5 6]\n")},
      {"A=[1; 2; 3]\n\nA\n", solved("[1; 2; 3]\n")},
  });
}

// Puts the separator between numbers only, so the text can serve both as input and as expected
// output: numbers(-3, 3, "; ") gives "-3; -2; -1".
std::string numbers(int from, int count, const char* separator) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? separator : "") + std::to_string(from + i);
  return text;
}

TEST(Definitions, BuffersOutgrowingEightSixteenAndThirtyTwoKeepEveryValue) {
  std::vector<solve_case> cases;
  // Each of 8, 16 and 32 comes with the count one above it, so a buffer of that size is once just
  // filled and once outgrown by a single value.
  for (int n : {8, 9, 16, 17, 32, 33, 100}) {
    std::string row = numbers(1, n, " ");
    cases.push_back({"A=[" + row + "]\n\nA\n", solved("[" + row + "]\n")});
    // The column makes the number of rows grow instead of the row's width, with values -n to -1.
    std::string column = numbers(-n, n, "; ");
    cases.push_back({"A=[" + column + "]\n\nA\n", solved("[" + column + "]\n")});
  }
  check_all(cases);
}

TEST(Definitions, EndOfInputAnywhereBeforeTheEmptyLineIsAnError) {
  check_all({
      {"", invalid},
      {"A", invalid},
      {"A=", invalid},
      {"A=[", invalid},
      {"A=[1", invalid},
      {"A=[1 2;", invalid},
      {"A=[1]", invalid},
      {"A=[1]\n", invalid},
      {"\n", invalid},                     // no expression
      {"\nA\n", invalid},                  // no definitions: nothing is defined
      {"A=[1]\n\nB=[2]\n\nB\n", invalid},  // the definitions ended at the first empty line
  });
}

// 4294967297 is 2^32 + 1 and reads as 1. The twenty nines exceed even 64 bits, so the value has to
// be reduced while the digits are read.
TEST(Values, ReduceModuloTwoToTheThirtyTwo) {
  check_all({
      {"A=[-1 -2147483648 2147483647]\n\nA\n", solved("[-1 -2147483648 2147483647]\n")},
      {"A=[2147483648 4294967297 -2147483649]\n\nA\n", solved("[-2147483648 1 2147483647]\n")},
      {"A=[99999999999999999999]\n\nA\n", solved("[1661992959]\n")},
  });
}

TEST(Table, FirstDefinitionOfANameWins) {
  std::string thirty;
  // A, B and C are first defined as 0, 1 and 2, which sum to 3; taking the last definitions
  // instead would give 27 + 28 + 29 = 84.
  for (int i = 0; i < 30; ++i)
    thirty += std::string(1, "ABC"[i % 3]) + "=[" + std::to_string(i) + "]\n";
  check_all({
      {"A=[1]\nA=[2]\n\nA\n", solved("[1]\n")},
      {"A=[1 2]\nA=[2]\n\nA\n", solved("[1 2]\n")},
      {thirty + "\nA+B+C\n", solved("[3]\n")},
      {"A=[1]\nA=[1 2; 3]\n\nA\n", invalid},  // a later definition is still checked
  });
}

// Newlines may stand before an operator or at the end, but not before a name: "A\n+B" is valid and
// "A+\nB" is not. There is no unary sign, number or parenthesis, and '\r' and '\v' are not skipped
// here.
TEST(Expression, ReadingRulesAroundNamesAndOperators) {
  const std::string defs = "A=[1 2]\nB=[10 20]\n\n";
  check_all({
      {defs + "A", solved("[1 2]\n")},
      {defs + "A\n", solved("[1 2]\n")},
      {defs + " A \n\n\n", solved("[1 2]\n")},
      {defs + "\tA\t+\tB", solved("[11 22]\n")},
      {defs + "A\n+B\n", solved("[11 22]\n")},
      {defs + "A +\tB", solved("[11 22]\n")},
      {defs + "A\n\n-\tB", solved("[-9 -18]\n")},
      {defs + "A-\n\nB", invalid},
      {defs, invalid},
      {defs + "\nA\n", invalid},
      {defs + "A+\nB\n", invalid},
      {defs + "AB", invalid},
      {defs + "A B", invalid},
      {defs + "(A)", invalid},
      {defs + "-A", invalid},
      {defs + "A+-B", invalid},
      {defs + "A*-B", invalid},
      {defs + "2*A", invalid},
      {defs + "a", invalid},
      {defs + "A+", invalid},
      {defs + "A*", invalid},
      {defs + "A\r\n", invalid},
      {defs + "A\v", invalid},
      {defs + "C", invalid},
      {defs + "A+C", invalid},
      {defs + "A=B", invalid},
      {defs + "A\x80", invalid},
      {defs + std::string("A+\0", 3), invalid},
  });
}

// B on the right swaps columns and D doubles, so A*B*D is [4 2; 8 6]. A minus must negate its
// product exactly once: negating both factors of A*A would cancel out and add it.
TEST(Expression, PrecedenceAndNegationOfWholeTerms) {
  const std::string defs = "A=[1 2; 3 4]\nB=[0 1; 1 0]\nD=[2 0; 0 2]\n\n";
  check_all({
      {defs + "A*B-A\n", solved("[1 -1; 1 -1]\n")},
      {defs + "A-B*D", solved("[1 0; 1 4]\n")},
      {defs + "A*B-D", solved("[0 1; 4 1]\n")},
      {defs + "A-A", solved("[0 0; 0 0]\n")},
      {defs + "B-A*B*D+D", solved("[-2 -1; -7 -4]\n")},
      {defs + "A*B*D", solved("[4 2; 8 6]\n")},
      {defs + "A+B*D-A*A", solved("[-6 -6; -10 -18]\n")},
  });
}

// A is 2 x 3, B 3 x 4, D 4 x 1 and S 2 x 2. A+S*A*B*D fails only at the sum, where a valid 2 x 1
// product meets a 2 x 3 matrix. The empty E combines only with itself.
TEST(Expression, DimensionsMustAgree) {
  const std::string defs =
      "A=[1 2 3; 4 5 6]\nB=[1 0 0 1; 0 1 0 1; 0 0 1 1]\nD=[1; 2; 3; 4]\nS=[1 1; 1 1]\nE=[]\n\n";
  check_all({
      {defs + "A*B*D", solved("[38; 92]\n")},
      {defs + "A*D", invalid},
      {defs + "S+A", invalid},
      {defs + "S*A+S", invalid},
      {defs + "S*A", solved("[5 7 9; 5 7 9]\n")},
      {defs + "S*A-A", solved("[4 5 6; 1 2 3]\n")},
      {defs + "A+S*A*B*D", invalid},
      {defs + "E*E-E+E", solved("[]\n")},
      {defs + "E+S", invalid},
      {defs + "E*S", invalid},
      {defs + "S*E", invalid},
  });
}

// Negating -2^31 gives 2^31, which wraps back to -2^31, hence Z-N and N*M. The square of 2^31 - 1
// is 1 modulo 2^32, so the two products in A*B add up to 2.
TEST(Expression, WrapAround) {
  check_all({
      {"A=[2147483647]\nB=[1]\n\nA+B\n", solved("[-2147483648]\n")},
      {"N=[-2147483648]\nZ=[0]\n\nZ-N\n", solved("[-2147483648]\n")},
      {"N=[-2147483648]\n\nN-N-N\n", solved("[-2147483648]\n")},
      {"N=[-2147483648]\n\nN+N\n", solved("[0]\n")},
      {"N=[-2147483648]\nM=[-1]\n\nN*M\n", solved("[-2147483648]\n")},
      {"N=[-2147483648]\nM=[-1]\n\nM*N-N*M*M\n", solved("[0]\n")},
      {"E=[]\n\nE*E*E-E\n", solved("[]\n")},
      {"E=[]\nF=[1]\n\nE*F\n", invalid},
      {"E=[]\nF=[1]\n\nF-E\n", invalid},
      {"A=[65536]\n\nA*A\n", solved("[0]\n")},
      {"A=[2147483647 2147483647]\nB=[2147483647; 2147483647]\n\nA*B\n", solved("[2]\n")},
      {"A=[-2147483648 -1]\nB=[-1; -2147483648]\n\nA*B-A*B\n", solved("[0]\n")},
  });
}

}  // namespace
