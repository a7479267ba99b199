// The solver against the plain reference model on many random inputs, valid and
// invalid: both must give the same status and the same bytes on both streams.
#include <gtest/gtest.h>

#include "kernel_rows.h"

#include <climits>
#include <random>
#include <string>

#include "reference_model.h"
#include "solve_driver.h"
#include "solver/chunk_read.h"
#include "test_support.h"

using namespace mxcalc_test;

namespace {

struct Differential : mxcalc_test::KernelRowTest {};
MXCALC_ON_EVERY_KERNEL_ROW(Differential);

const int32_t interesting[] = {
    0, 1, -1, 2, 7, -50, 49, 65536, 46341, INT32_MAX, INT32_MIN, INT32_MAX - 1, INT32_MIN + 1};

struct random_input {
  std::mt19937 rng;
  explicit random_input(unsigned seed) : rng(seed) {}

  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
  bool chance(int percent) { return pick(100) < percent; }

  // Values of 16 bits, the edges among them, but now and then one just past
  // them, when set.
  bool short_values = false;

  std::string short_value() {
    static const int32_t edges[] = {-32768, 32767, 0, -1, 1};
    static const int32_t past[] = {32768, -32769, 65535, INT32_MIN, INT32_MAX};
    if (chance(2)) return std::to_string(past[pick(std::size(past))]);
    if (chance(20)) return std::to_string(edges[pick(std::size(edges))]);
    return std::to_string(pick(65536) - 32768);
  }

  std::string value() {
    if (short_values) return short_value();
    if (chance(50)) return std::to_string(interesting[pick(std::size(interesting))]);
    return std::to_string(static_cast<int32_t>(rng()));
  }

  std::string space_in_brackets() {
    static const char* spaces[] = {" ", " ", "  ", "\t", "\n", "\r", " \v\f"};
    return spaces[pick(std::size(spaces))];
  }

  // A definition that is well formed most of the time.
  std::string definition(char name, int rows, int cols) {
    std::string line(1, name);
    line += chance(10) ? " = [" : "=[";
    for (int r = 0; r < rows; ++r) {
      if (r) {
        line += ';';
        line += chance(80) ? std::string(" ") : space_in_brackets();
      }
      for (int c = 0; c < cols; ++c) line += (c ? space_in_brackets() : "") + value();
    }
    line += "]";
    if (chance(5)) line += " \t";
    if (chance(3)) line.insert(pick(static_cast<int>(line.size())), 1, "x;]-+\r\n"[pick(7)]);
    return line + "\n";
  }

  std::string expression(const std::string& names) {
    static const char* after_name[] = {"", "", "", " ", "\n", "\t "};
    std::string expr;
    int terms = 1 + pick(6);
    for (int t = 0; t < terms; ++t) {
      if (t) expr += std::string(1, "+-"[pick(2)]) + (chance(20) ? " " : "");
      int factors = 1 + pick(4);
      for (int f = 0; f < factors; ++f) {
        if (f) expr += "*";
        expr += names[pick(static_cast<int>(names.size()))];
        expr += after_name[pick(std::size(after_name))];
      }
    }
    if (chance(10))
      expr.insert(pick(static_cast<int>(expr.size()) + 1), 1, "*+-A(\r\n 9a"[pick(11)]);
    return expr + (chance(50) ? "\n" : "");
  }

  std::string instance() {
    // Mostly one square size, so that many products and sums agree.
    int n = 1 + pick(3);
    std::string names = "ABCDE";
    std::string text, defined;
    int lines = 1 + pick(6);
    for (int i = 0; i < lines; ++i) {
      char name = names[pick(5)];
      defined += name;
      int shape = pick(100);
      if (shape < 5)
        text += definition(name, 0, 0);
      else if (shape < 80)
        text += definition(name, n, n);
      else
        text += definition(name, 1 + pick(3), 1 + pick(3));
    }
    return text + (chance(95) ? "\n" : "") + expression(defined + (chance(10) ? "F" : ""));
  }
};

TEST_P(Differential, SolverAgreesWithTheReferenceModelOnRandomInputs) {
  int solved_count = 0;
  for (unsigned seed = 1; seed <= 20000; ++seed) {
    random_input gen(seed);
    std::string input = gen.instance();
    run_result expected = reference_solve(input);
    ASSERT_EQ(run_solve(input), expected) << "seed " << seed << ", input:\n" << input;
    if (seed % 16 == 0) {
      ASSERT_EQ(run_solve_chunked(input, 1 + seed % 5), expected) << "seed " << seed;
    }
    solved_count += expected.status == 0;
  }
  // The mix must exercise both outcomes well.
  EXPECT_GT(solved_count, 3000);
  EXPECT_LT(solved_count, 17000);
}

// Definitions kept in 16 bits from their first growth, read a few values at
// a time and widened when a value does not fit, printed as they are stored
// when the expression is one name, widened when they take part in
// arithmetic: the same bytes as the reference model's.
TEST_P(Differential, DefinitionsKeptInSixteenBitsGiveTheSameResults) {
  int narrow_solved = 0;
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    narrow_definitions narrow(seed % 3 == 0 ? 0 : 32, 1 + seed % 11);
    random_input gen(seed);
    gen.short_values = true;
    int n = 1 + gen.pick(12);
    std::string input;
    for (char name : std::string("ABC"))
      input += gen.definition(name, n, 1 + gen.pick(2) * (n - 1));
    input += '\n';
    input += gen.chance(30) ? std::string(1, "ABC"[gen.pick(3)]) + "\n" : gen.expression("ABC");
    run_result expected = reference_solve(input);
    ASSERT_EQ(run_solve(input), expected) << "seed " << seed << ", input:\n" << input;
    if (seed % 8 == 0) {
      ASSERT_EQ(run_solve_chunked(input, 1 + seed % 7), expected) << "seed " << seed;
    }
    narrow_solved += expected.status == 0;
  }
  EXPECT_GT(narrow_solved, 600);
}

// Any narrowing settings are safe, staged sizes beyond the narrow buffer's
// room and the maximum among them: large definitions of small values, now
// and then with one value that does not fit 16 bits (which widens them
// mid-read), give the reference model's bytes.
TEST_P(Differential, AnyNarrowingSettingsGiveTheSameResults) {
  const int64_t staged_sizes[] = {11, 100, 1000, mxcalc::max_staged_values,
                                  2 * mxcalc::max_staged_values};
  unsigned seed = 0;
  for (int64_t from : {int64_t{0}, int64_t{64}, int64_t{1000}}) {
    for (int64_t staged : staged_sizes) {
      for (int n : {100, 300}) {
        narrow_definitions narrow(from, staged);
        random_input gen(++seed);
        std::string input;
        for (char name : std::string("AB")) {
          int wide_at = gen.chance(2) ? gen.pick(n * n) : -1;
          input += std::string(1, name) + "=[";
          for (int i = 0; i < n * n; ++i) {
            if (i > 0) input += i % n == 0 ? "; " : " ";
            input +=
                i == wide_at ? std::string("-2147483648") : std::to_string(gen.pick(2001) - 1000);
          }
          input += "]\n";
        }
        input += gen.chance(2) ? "\nA\n" : "\nA-B+A\n";
        SCOPED_TRACE("narrow from " + std::to_string(from) + ", staged " + std::to_string(staged) +
                     ", " + std::to_string(n) + "x" + std::to_string(n));
        ASSERT_EQ(run_solve(input), reference_solve(input));
      }
    }
  }
}

TEST_P(Differential, LargerSquareMatricesAndLongChains) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    random_input gen(seed);
    int n = 1 + gen.pick(40);
    std::string input;
    for (char name : std::string("ABCD")) input += gen.definition(name, n, n);
    input += '\n';
    input += gen.expression("ABCD");
    ASSERT_EQ(run_solve(input), reference_solve(input)) << "seed " << seed;
  }
}

// Terms of two to eight factors of many shapes, which the evaluator may take
// in pairs ((A*B)*(C*D)) or in turn, whichever costs less: the elements, and
// which inputs fail, must not depend on it. Now and then a factor does not
// fit its neighbours, or a term another's shape.
TEST_P(Differential, LongTermsOfFactorsOfManyShapes) {
  int solved_count = 0;
  for (unsigned seed = 1; seed <= 3000; ++seed) {
    random_input gen(seed);
    int dims[9];
    for (int& d : dims) d = 1 + gen.pick(gen.chance(50) ? 3 : 7);
    std::string names = "ABCDEFGH", input;
    for (int i = 0; i < 8; ++i) input += gen.definition(names[i], dims[i], dims[i + 1]);
    input += "\n";
    int terms = 1 + gen.pick(2);
    for (int t = 0; t < terms; ++t) {
      if (t) input += "+-"[gen.pick(2)];
      int factors = 2 + gen.pick(7), from = gen.pick(9 - factors);
      for (int f = 0; f < factors; ++f) {
        if (f) input += '*';
        input += gen.chance(4) ? names[gen.pick(8)] : names[from + f];
      }
    }
    input += "\n";
    run_result expected = reference_solve(input);
    ASSERT_EQ(run_solve(input), expected) << "seed " << seed << ", input:\n" << input;
    solved_count += expected.status == 0;
  }
  // Both outcomes, well mixed.
  EXPECT_GT(solved_count, 800);
  EXPECT_LT(solved_count, 2500);
}

// Long rows of the kinds the 64-byte chunk read takes in groups of four:
// short and full-width numbers, numbers joined by their signs ("1-2"), one
// kind of white space or several, wide gaps (two short numbers 12 bytes or
// more apart), and now and then a token it must not take
// (a doubled sign, a sign before white space, a stray byte, 17 to 150 digits),
// anywhere in a chunk, also past its last white space.
std::string dense_instance(random_input& gen) {
  static const char* joins[] = {" ", " ",  " ",  " ",   "  ",     "\t",          "-",
                                "+", " -", " +", "\n ", "      ", " \t \t \t \t"};
  static const char* sign_joins[] = {"-", "+", "-", "+", "-", " "};
  static const char* faults[] = {
      "--", "- ", "+-", "-\n", "x", ";", "12345678901234567", "99999999999999999999", "+ 1"};
  int cols = 40 + gen.pick(60);
  int rows = 1 + gen.pick(3);
  bool full_width = gen.chance(30);
  bool sign_joined = gen.chance(30);  // white space only now and then
  std::string text = "A=[";
  for (int r = 0; r < rows; ++r) {
    if (r) text += "; ";
    for (int c = 0; c < cols; ++c) {
      if (c)
        text += sign_joined ? sign_joins[gen.pick(std::size(sign_joins))]
                            : joins[gen.pick(std::size(joins))];
      text += full_width ? std::to_string(gen.rng() % 4000000000u)
                         : std::to_string(gen.pick(gen.chance(10) ? 100000 : 1000));
    }
  }
  text += "]\n";
  if (gen.chance(60))
    text.insert(3 + gen.pick(static_cast<int>(text.size()) - 5),
                faults[gen.pick(std::size(faults))]);
  return text + "\nA+A\n";
}

// Dense chunks of short numbers are read twelve or sixteen at a time, three
// or four to a lane, only after a long run of them; each test here takes both
// ways.
struct chunks_before_dense_reads {
  explicit chunks_before_dense_reads(int chunks) { mxcalc::set_chunks_before_dense_reads(chunks); }
  ~chunks_before_dense_reads() {
    mxcalc::set_chunks_before_dense_reads(mxcalc::default_chunks_before_dense_reads);
  }
};

TEST_P(Differential, DenseRowsInGroupsOfFourAtEveryChunkBoundary) {
  for (int dense : {0, 1}) {
    chunks_before_dense_reads mode(dense ? 0 : INT_MAX);
    for (unsigned seed = 1; seed <= 3000; ++seed) {
      random_input gen(seed);
      std::string input = dense_instance(gen);
      run_result expected = reference_solve(input);
      ASSERT_EQ(run_solve(input), expected)
          << "seed " << seed << ", dense reads " << dense << ", input:\n"
          << input;
      if (seed % 10 == 0) {
        for (size_t width : {80, 81, 97, 128, 200}) {
          ASSERT_EQ(run_solve_chunked(input, width, 1 + seed % width), expected)
              << "seed " << seed << ", dense reads " << dense << ", windows of " << width;
        }
      }
    }
  }
}

// Three or four short numbers that reach across 15, 16 or 17 bytes from the
// first digit to the last, amid dense short ones, at every offset of two
// chunks: numbers that do not fit in a 16-byte lane must not be read as if
// they did.
TEST_P(Differential, ShortNumbersAsWideAsALaneAtEveryOffset) {
  static const char* groups[] = {
      "1234  5678  123",      "1234  5678  1234",    "1234  5678   1234",  "-1234 -5678 -1234",
      "-1234 -5678  -1234",   "1 2             3",   "1              2 3", "12 -3456  -7890  ",
      "9999\t\t9999\n\n9999", "999 999 999 999",     "999 999 999 9999",   "-99 -99 -99 -99",
      "-999 -99 -99 -99",     "-999 -999 -99 -99",   "12  34  56  789",    "12  34  56  7890",
      "1 2 3            4",   "1234 1234 1234 1234", "1 22 333 4444 5",    "9999 999 999 9999",
      "-999 -999 -999 -99",   "99 -999 -999 -99"};
  random_input gen(31);
  for (int below : {100, 10}) {  // sixteen numbers to a chunk often, or always
    std::string row;
    for (int c = 0; c < 300; ++c) {
      if (c) row += gen.chance(20) ? " -" : " ";
      row += std::to_string(gen.pick(below));
    }
    for (int on : {0, 1}) {
      chunks_before_dense_reads mode(on ? 0 : INT_MAX);
      for (const char* group : groups) {
        for (size_t at = 400; at < 530; ++at) {
          std::string input =
              "A=[" + row.substr(0, at) + " " + group + " " + row.substr(at) + "]\n\nA+A\n";
          ASSERT_EQ(run_solve(input), reference_solve(input))
              << "\"" << group << "\" at " << at << ", dense reads " << on << ":\n"
              << input;
        }
      }
    }
  }
}

// A row of full-width numbers, which the reader takes in fixed 64-byte
// blocks once its buffer has room for a few chunks' numbers (after the first
// 64 or so), with one token at every offset of a stretch of three blocks: one
// that a block must stop before (a sign alone, a doubled sign, 17 digits or
// more, a stray byte, a row's end) or take as it comes (16 digits, short
// numbers among the long ones, glued signs, every kind of white space).
TEST_P(Differential, TokensAtEveryOffsetOfARowOfLongNumbers) {
  static const char* tokens[] = {"-",
                                 "+",
                                 "--7",
                                 "-+7",
                                 "1234567890123456",
                                 "-9999999999999999",
                                 "12345678901234567",
                                 "99999999999999999999",
                                 "x",
                                 ";",
                                 "1 2 3 4 5 6 7 8 9 1 2 3",
                                 "-1-2-3-4+5",
                                 "\t\n\v\f\r",
                                 "0000000000000042"};
  random_input gen(29);
  std::string row;
  for (int c = 0; c < 300; ++c) {
    if (c) row += ' ';
    row += std::to_string(static_cast<int32_t>(gen.rng()));
  }
  for (const char* token : tokens) {
    for (size_t at = 2000; at < 2200; ++at) {
      std::string input =
          "A=[" + row.substr(0, at) + " " + token + " " + row.substr(at) + "]\n\nA+A\n";
      ASSERT_EQ(run_solve(input), reference_solve(input))
          << "token \"" << token << "\" at " << at << ":\n"
          << input;
    }
  }
}

// Long expressions over matrices that are all n x n (n from 1 to 4), which
// take the branch-free evaluation of small square sums: names and operators
// side by side, with blanks and line breaks where the grammar allows them,
// and now and then where it does not, or an undefined name; at every window
// width from 1 byte up, so that tokens also straddle the windows' edges.
std::string square_instance(random_input& gen) {
  int n = 1 + gen.pick(4);
  std::string text;
  for (char name : std::string("ABCDE")) text += gen.definition(name, n, n);
  text += "\n";
  static const char* before_name[] = {"", "", "", "", " ", "\t", " \t"};
  static const char* after_name[] = {"", "", "", "", " ", "\n", "\t\n "};
  int terms = 1 + gen.pick(300);
  for (int t = 0; t < terms; ++t) {
    if (t) text += "+-"[gen.pick(2)];
    int factors = 1 + gen.pick(3);
    for (int f = 0; f < factors; ++f) {
      if (f) text += '*';
      text += before_name[gen.pick(std::size(before_name))];
      text += "ABCDE"[gen.pick(5)];
      text += after_name[gen.pick(std::size(after_name))];
    }
  }
  if (gen.chance(20)) text.insert(text.size() - gen.pick(40) - 1, 1, "F*+\n9 "[gen.pick(6)]);
  return text + (gen.chance(50) ? "\n" : "");
}

TEST_P(Differential, LongSumsOfSmallSquareMatrices) {
  for (unsigned seed = 1; seed <= 1500; ++seed) {
    random_input gen(seed);
    std::string input = square_instance(gen);
    run_result expected = reference_solve(input);
    ASSERT_EQ(run_solve(input), expected) << "seed " << seed << ", input:\n" << input;
    ASSERT_EQ(run_solve_chunked(input, 1 + seed % 23), expected) << "seed " << seed;
  }
}

}  // namespace
