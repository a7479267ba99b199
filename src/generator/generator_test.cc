/*
 * Pins down the generator in two ways. Scripted draws must give exact bytes and an exact number of
 * draws, so a change in the order or count of draws shows up even where the text looks plausible.
 * Then 3000 seeds of the platform's rand go through a check of the text's form, and the solver's
 * result on each instance must equal that of a reference model. The scripted tests go from the
 * shuffles through print_matrix to whole instances.
 */
#include "generator/generator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "reference_model.h"
#include "scripted_draws.h"
#include "solve_driver.h"

using namespace mxcalc;
using mxcalc_test::scripted_draws;

namespace {

std::vector<int> concat(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::vector<int> times(size_t n, int value) {
  return std::vector<int>(n, value);
}

// The script is taken by reference because callers read its taken and overrun counters after the
// instance is written.
std::string generate(scripted_draws& script) {
  string_sink out;
  draw_source draws = script.source();
  generate_bonus(draws, out.sink);
  return out.str();
}

TEST(Shuffle, WorkedExamplesTakeOneDrawPerElement) {
  // Worked through: 7 % 3 = 1 swaps the last item with B, giving A C B; 4 % 2 = 0 swaps the first
  // two, giving C A B; 9 % 1 = 0 changes nothing but still uses a draw.
  scripted_draws script{{7, 4, 9}};
  draw_source draws = script.source();
  char letters[] = {'A', 'B', 'C'};
  shuffle_char(3, letters, draws);
  EXPECT_EQ(std::string(letters, 3), "CAB");
  EXPECT_EQ(script.taken, 3u);

  scripted_draws again{{7, 4, 9}};
  draw_source draws2 = again.source();
  // The same draws move numbers as they moved letters, so both shuffles must agree on the
  // permutation.
  int numbers[] = {10, 20, 30};
  shuffle(3, numbers, draws2);
  EXPECT_EQ(std::vector<int>(numbers, numbers + 3), (std::vector<int>{30, 10, 20}));
  shuffle(0, numbers, draws2);
  shuffle(-1, numbers, draws2);
  EXPECT_EQ(again.taken, 3u) << "a count of 0 or less takes no draw";
}

TEST(PrintMatrix, WritesOneValuePerDrawInRowMajorOrder) {
  // Each value is draw % 100 - 50: 117 gives -33, 250 gives 0, and 2147483647, the largest 32-bit
  // int, gives -3.
  struct {
    char name;
    int rows, cols;
    std::vector<int> draws;
    const char* line;
  } cases[] = {
      {'B', 2, 2, {117, 3, 250, 99}, "B=[-33 -47; 0 49]\n"},
      {'Q', 1, 1, {43}, "Q=[-7]\n"},
      {'A', 1, 3, {0, 99, 2147483647}, "A=[-50 49 -3]\n"},
      {'C', 3, 1, {62, 47, 50}, "C=[12; -3; 0]\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    scripted_draws script{c.draws};
    draw_source draws = script.source();
    string_sink out;
    print_matrix(c.name, c.rows, c.cols, draws, out.sink);
    EXPECT_EQ(out.str(), c.line);
    EXPECT_EQ(script.taken, c.draws.size());
  }
}

TEST(PrintMatrix, TenByTenTakesAHundredDraws) {
  // With no listed draws, each one is 150, which makes every element 150 % 100 - 50 = 0.
  scripted_draws script{{}, 150};
  draw_source draws = script.source();
  string_sink out;
  print_matrix('J', 10, 10, draws, out.sink);
  std::string row = "0 0 0 0 0 0 0 0 0 0";
  std::string expected = "J=[" + row;
  for (int r = 1; r < 10; ++r) expected += "; " + row;
  EXPECT_EQ(out.str(), expected + "]\n");
  EXPECT_EQ(script.taken, 100u);
}

TEST(GenerateBonus, ScriptedDrawsGiveExactInstances) {
  // Shuffling with 25 zero draws gives the names B, C, ..., Y, A.
  const std::vector<int> zero_shuffle = times(25, 0);
  // A repeat of 0 or more supplies the draws beyond the list. The cases with -1 list exactly as
  // many as draws_taken says. In the first case 25 draws shuffle the names, 3 set steps and base,
  // 1 fills B, 5 make "*C" with random dimensions, and 4 find B again: 38.
  struct {
    const char* what;
    std::vector<int> draws;
    int repeat;
    const char* instance;
    size_t draws_taken;
  } cases[] = {
      {"every draw 0", {}, 0, "B=[-50]\nC=[-50]\n\nB*C*B\n", 38},
      {"every draw 1", {}, 1, "A=[-49 -49; -49 -49]\nC=[-49 -49; -49 -49]\n\nA+C+C+C\n", 46},
      {"a reuse search that finds nothing",
       concat({zero_shuffle,
               {0, 1, 2},
               times(6, 50),  // 2 steps, base 2 x 3
               {1, 1},
               times(6, 50),  // "+": no search in step 1, 2 x 3
               {0, 5, 0, 0, 1},
               times(9, 50)}),  // "*": search, no 3 x 3 match
       -1, "B=[0 0 0; 0 0 0]\nC=[0 0 0; 0 0 0]\nD=[0 0 0; 0 0 0; 0 0 0]\n\nB+C*D\n", 56},
      {"random dimensions, rows drawn first",
       concat({zero_shuffle,
               {0, 0, 0, 50},                // 2 steps, base 1 x 1
               {1, 20, 13, 10, 0, 1, 2, 3},  // "+": random 4 x 1
               {2, 10, 1, 50}}),             // "-": no search, base shape
       -1, "B=[0]\nC=[-50; -49; -48; -47]\nD=[0]\n\nB+C-D\n", 41},
      {"the longest instance: 11 steps, 12 matrices",
       concat({zero_shuffle,
               {9, 0, 0, 50},
               {1, 1, 50},
               [] {
                 // Ten steps of four draws: 1 picks "+", 10 just misses the reuse search (9 or
                 // less), 1 keeps the wanted shape and 50 is the element 0. The step before these
                 // has only three, since a single matrix takes no search draw. In all 25 + 4 + 3 +
                 // 40 = 72.
                 std::vector<int> steps;
                 for (int i = 0; i < 10; ++i)
                   for (int draw : {1, 10, 1, 50}) steps.push_back(draw);
                 return steps;
               }()}),
       -1,
       "B=[0]\nC=[0]\nD=[0]\nE=[0]\nF=[0]\nG=[0]\nH=[0]\nI=[0]\nJ=[0]\nK=[0]\nL=[0]\nM=[0]\n"
       "\nB+C+D+E+F+G+H+I+J+K+L+M\n",
       72},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    scripted_draws script{c.draws, c.repeat};
    EXPECT_EQ(generate(script), c.instance);
    EXPECT_EQ(script.taken, c.draws_taken);
    EXPECT_FALSE(script.overrun);
  }
}

// "N=[v v; v v]": a name A to Y, rows of equally many values in -50..49.
bool is_definition_line(const std::string& line) {
  if (line.size() < 5 || line[0] < 'A' || line[0] > 'Y' || line.compare(1, 2, "=[") != 0 ||
      line.back() != ']') {
    return false;
  }
  // Keeps what is between "=[" and "]": for "A=[0]", of size 5, that is one byte from offset 3.
  std::istringstream body(line.substr(3, line.size() - 4));
  std::string row;
  size_t cols = 0;
  bool first = true;
  while (std::getline(body, row, ';')) {
    if (!first && row.rfind(' ', 0) != 0) return false;  // "; " between rows
    std::istringstream values(first ? row : row.substr(1));
    std::string value;
    size_t count = 0;
    while (std::getline(values, value, ' ')) {
      size_t used = 0;
      // Two spaces in a row give an empty value, on which stoi would throw; 999 stands in and
      // fails the range test.
      int v = value.empty() ? 999 : std::stoi(value, &used);
      // Printing the number again and comparing rejects other spellings of it, such as "007", "+5"
      // or "-0".
      if (used != value.size() || v < -50 || v > 49 || std::to_string(v) != value) return false;
      ++count;
    }
    if (count == 0 || (!first && count != cols)) return false;
    cols = count;
    first = false;
  }
  return !first;
}

// Checks the shape of one instance; returns "" or what is wrong.
std::string instance_fault(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  std::set<char> defined;
  // Stops at the empty line between definitions and expression. Without one it runs to the end of
  // the text, and the next read reports the missing expression.
  while (std::getline(lines, line) && !line.empty()) {
    if (!is_definition_line(line)) return "bad definition: " + line;
    if (!defined.insert(line[0]).second) return "defined twice: " + line;
  }
  if (!std::getline(lines, line)) return "no expression";
  // 2 to 11 steps give 2 * 2 + 1 = 5 to 2 * 11 + 1 = 23 bytes, an odd count because the expression
  // starts and ends with a name.
  if (line.size() < 5 || line.size() > 23 || line.size() % 2 == 0) return "bad length: " + line;
  for (size_t i = 0; i < line.size(); ++i) {
    bool name_place = i % 2 == 0;
    if (name_place && !defined.count(line[i])) return "undefined name: " + line;
    if (!name_place && std::string("+-*").find(line[i]) == std::string::npos)
      return "bad operator: " + line;
  }
  // getline also accepts a last line without a line feed, so that byte is checked separately.
  if (text.back() != '\n' || std::getline(lines, line)) return "text after the expression";
  return "";
}

TEST(GenerateBonus, EveryInstanceOverManySeedsIsWellFormedAndSolvable) {
  draw_source draws = platform_rand();
  int solved = 0;
  for (unsigned seed = 0; seed < 3000; ++seed) {
    // Reseeding std::rand, which the source draws from, lets a failing seed be replayed alone.
    std::srand(seed);
    string_sink out;
    generate_bonus(draws, out.sink);
    const std::string& text = out.str();
    // Form is checked before solving, so a malformed instance is reported as such and not as a
    // disagreement between solvers.
    ASSERT_EQ(instance_fault(text), "") << "seed " << seed << ":\n" << text;
    mxcalc_test::run_result got = mxcalc_test::run_solve(text);
    ASSERT_EQ(got, mxcalc_test::reference_solve(text)) << "seed " << seed << ":\n" << text;
    solved += got.status == 0;
  }
  // Each new matrix keeps its wanted shape 19 times in 20, so about 0.90 of the 2-step instances
  // and 0.57 of the 11-step ones have no random dimensions. Over all lengths that is at least
  // 0.72, or some 2170 of 3000.
  EXPECT_GT(solved, 2000) << "most instances have no random dimensions and so a result";
}

}  // namespace
