// Each typical mistake of the model: an input that shows it (another answer
// than the model's without it) and one that does not; and the names of the
// mistakes, each once.
#include "cases/model/solver_model.h"

#include <gtest/gtest.h>

#include <set>

using namespace mxcalc_cases;

namespace {

TEST(SolverModel, EachMistakeShowsOnSomeInputAndNotOnAnother) {
  struct {
    mistake m;
    const char* shows;  // nullptr: no input shows it
    const char* hides;
  } rows[] = {
      {mistake::star_as_plus, "A=[2]\nB=[3]\n\nA+B*B\n", "A=[2]\n\nA*A\n"},
      // -(B*C) is (-B)*C in wrap-around arithmetic: no case catches it.
      {mistake::minus_next_factor, nullptr, "A=[1]\nB=[5]\n\nA-B*B\n"},
      {mistake::last_definition_wins, "A=[1]\nA=[2]\n\nA\n", "A=[1]\nB=[2]\n\nA\n"},
      {mistake::saturating, "A=[2000000000]\n\nA+A\n", "A=[7]\n\nA+A\n"},
      {mistake::wide, "A=[2000000000]\n\nA+A\n", "A=[7]\n\nA*A\n"},
      {mistake::mismatched_accepted, "A=[1 2]\nB=[1]\n\nA+B\n", "A=[1 2]\n\nA+A\n"},
      {mistake::blank_line_continues, "A=[1]\n \nA\n", "A=[1]\n\nA\n"},
      {mistake::undefined_is_zero, "A=[1]\n\nA+B\n", "A=[1]\n\nA+A\n"},
      {mistake::ragged_rows, "A=[1 2; 3]\n\nA\n", "A=[1 2; 3 4]\n\nA\n"},
      {mistake::trailing_accepted, "A=[1]\n\nA x\n", "A=[1]\n\nA\n"},
      {mistake::error_on_stdout, "A=[1]\n\nB\n", "A=[1]\n\nA\n"},
      {mistake::status_one, "A=[1]\n\nB\n", "A=[1]\n\nA\n"},
      {mistake::partial_result, "A=[1]\n\nB\n", "A=[1\n\nA\n"},
      {mistake::no_final_newline, "A=[1]\n\nA\n", "A=[1]\n\nB\n"},
      {mistake::comma_separators, "A=[1 2]\n\nA\n", "A=[1; 2]\n\nA\n"},
      {mistake::plus_sign_rejected, "A=[+1]\n\nA\n", "A=[-1]\n\nA\n"},
      {mistake::leading_zero_octal, "A=[010]\n\nA\n", "A=[10]\n\nA\n"},
  };
  std::set<mistake> tested;
  for (const auto& r : rows) {
    tested.insert(r.m);
    SCOPED_TRACE(static_cast<int>(r.m));
    if (r.shows != nullptr)
      EXPECT_FALSE(model_solve(r.shows, r.m) == model_solve(r.shows)) << r.shows;
    EXPECT_TRUE(model_solve(r.hides, r.m) == model_solve(r.hides)) << r.hides;
  }
  std::set<std::string> names;
  for (const auto& m : mistakes()) {
    EXPECT_TRUE(tested.count(m.kind) == 1) << m.name << " has no row";
    EXPECT_TRUE(names.insert(m.name).second) << m.name << " twice";
  }
  EXPECT_EQ(tested.size(), mistakes().size());
}

}  // namespace
