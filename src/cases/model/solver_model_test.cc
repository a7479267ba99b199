// Each typical mistake of the model: an input that shows it (another answer
// than the model's without it) and one that does not; and the names of the
// mistakes, each once.
#include "cases/model/solver_model.h"

#include <gtest/gtest.h>

#include <set>

#include "cases/mistake_rows.h"

using namespace mxcalc_cases;

namespace {

TEST(SolverModel, EachMistakeShowsOnSomeInputAndNotOnAnother) {
  std::set<mistake> tested;
  for (const auto& r : mxcalc_test::mistake_rows) {
    tested.insert(r.m);
    SCOPED_TRACE(static_cast<int>(r.m));
    EXPECT_EQ(r.shows == nullptr, info_of(r.m).uncatchable != nullptr);
    if (r.shows != nullptr) {
      EXPECT_FALSE(model_solve(r.shows, r.m) == model_solve(r.shows)) << r.shows;
    }
    EXPECT_TRUE(model_solve(r.hides, r.m) == model_solve(r.hides)) << r.hides;
  }
  std::set<std::string> names;
  for (const auto& m : mistakes()) {
    EXPECT_EQ(&info_of(m.kind), &m) << m.name << " out of the enum's order";
    EXPECT_TRUE(tested.count(m.kind) == 1) << m.name << " has no row";
    EXPECT_TRUE(names.insert(m.name).second) << m.name << " twice";
  }
  EXPECT_EQ(tested.size(), mistakes().size());
}

}  // namespace
