// Sets made from a seed: the same seed, the same set; the shares; the breakages.
#include "cases/set/case_set.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace mxcalc_cases;

namespace {

TEST(CaseSet, TheSameSeedMakesTheSameSetAndEachCaseIsTheGeneratorsInstance) {
  // Starts ten seeds before the end of the range, so that 60 cases have to wrap around to 0.
  make_options options{
      .seed = 999999990, .count = 60, .invalid_percent = 25, .no_result_percent = 10};
  std::vector<made_case> once = make_cases(options), again = make_cases(options);
  ASSERT_EQ(once.size(), 60u);
  std::set<std::string> kinds;
  for (size_t i = 0; i < once.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(once[i].input, again[i].input);
    EXPECT_EQ(once[i].seed, again[i].seed);
    std::string instance = instance_at(once[i].seed);
    if (once[i].broken.empty()) {
      EXPECT_EQ(once[i].input, instance) << "a case is its seed's instance";
    } else {
      kinds.insert(once[i].broken);
      EXPECT_EQ(once[i].expected.status, 100);
    }
    // Solves the final text again: the expected outcome of a broken case must belong to the
    // rewritten input, not to the seed's instance.
    reference solved = solve_text(once[i].input);
    EXPECT_EQ(solved.out, once[i].expected.out);
    EXPECT_EQ(solved.err, once[i].expected.err);
  }
  EXPECT_LT(once.back().seed, 100u) << "the walk goes on from 999999999 to 0";
  // 25 percent of 60 makes 15 broken cases, which have to show at least five different breakages.
  EXPECT_GE(kinds.size(), 5u) << "the breakages vary";
}

TEST(CaseSet, SharesAreExactPercentagesRoundedDown) {
  struct {
    int count, invalid, no_result;
    int broken, without_result, with_result;  // -1: as the walk gives
  } cases[] = {
      {10, 0, -1, 0, -1, -1},  {10, 50, 0, 5, 0, 5},  {7, 50, 50, 3, 2, 2},
      {40, 10, 100, 4, 36, 0}, {3, 100, -1, 3, 0, 0}, {101, 33, 7, 33, 4, 64},
  };
  // The last row by hand: 101 * 33 / 100 is 33 broken, which leaves 68 valid; 68 * 7 / 100 is 4
  // without a result, and 64 remain with one.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " " + std::to_string(c.invalid) + " " +
                 std::to_string(c.no_result));
    auto made = make_cases({.seed = 7,
                            .count = c.count,
                            .invalid_percent = c.invalid,
                            .no_result_percent = c.no_result});
    int broken = 0, without = 0, with = 0;
    for (const auto& m : made) {
      // Asked first, because a broken case has a status other than 0 too and would otherwise count
      // as one without a result.
      if (!m.broken.empty())
        ++broken;
      else if (m.expected.status == 0)
        ++with;
      else
        ++without;
    }
    EXPECT_EQ(broken, c.broken);
    // Where the walk decides the split, only the number of broken cases can be foretold. The row
    // with every case broken still checks both counts, as both must be 0.
    if (c.without_result >= 0) {
      EXPECT_EQ(without, c.without_result);
      EXPECT_EQ(with, c.with_result);
    }
  }
}

TEST(CaseSet, EveryBreakageMakesAnInstanceInvalid) {
  for (uint32_t seed = 0; seed < 200; ++seed) {
    std::string instance = instance_at(seed);
    // Breakages are tried only on instances with a result, as next_case does; otherwise a failing
    // status might come from the instance itself.
    if (solve_text(instance).status != 0) continue;
    for (const rewrite& b : breakages()) {
      std::string broken = b.apply(instance);
      if (std::string(b.name) == "rows-of-unequal-length" &&
          broken.find("[1; ") != std::string::npos && solve_text(broken).status == 0) {
        continue;  // a one-column matrix takes the row; make_cases walks on then
      }
      EXPECT_EQ(solve_text(broken).status, 100) << b.name << " at seed " << seed;
    }
  }
}

// The variations keep an instance valid; all but the one that scales the
// values keep its answer too. The further breakages make it invalid. Each
// changes the instance, and each is found by its name.
TEST(CaseSet, VariationsKeepAnInstanceValidAndBreakagesBreakIt) {
  std::set<std::string> changed;
  for (uint32_t seed = 0; seed < 200; ++seed) {
    std::string instance = instance_at(seed);
    reference answer = solve_text(instance);
    for (const rewrite& v : variations()) {
      std::string varied = v.apply(instance);
      // A variation may leave a given instance as it is, such as a plus sign where all values are
      // negative. So each one needs to change something only once over the 200 seeds, which the
      // loop at the end checks.
      if (varied != instance) changed.insert(v.name);
      if (std::string(v.name) == "values-near-the-limit") {
        // Scaled values give other numbers in the answer, so only the status can be compared.
        EXPECT_EQ(solve_text(varied).status, answer.status) << v.name << " at seed " << seed;
      } else {
        EXPECT_TRUE(solve_text(varied) == answer) << v.name << " at seed " << seed << ":\n"
                                                  << varied;
      }
    }
    // Stands after the variations on purpose: they must keep the outcome of an instance without a
    // result too, while the breakages need one that has a result.
    if (answer.status != 0) continue;
    for (const rewrite& b : more_breakages()) {
      std::string broken = b.apply(instance);
      changed.insert(b.name);
      EXPECT_EQ(solve_text(broken).status, 100) << b.name << " at seed " << seed << ":\n" << broken;
    }
  }
  for (const auto* list : {&variations(), &more_breakages()}) {
    for (const rewrite& r : *list) {
      EXPECT_EQ(changed.count(r.name), 1u) << r.name << " changed no instance";
      // Compares addresses, not names: rewrite_named has to return the entry of the list itself,
      // not a copy.
      EXPECT_EQ(rewrite_named(r.name), &r);
    }
  }
  EXPECT_EQ(rewrite_named("no-such-change"), nullptr);
}

TEST(CaseSet, NamesAreWideEnoughForTheCount) {
  EXPECT_EQ(case_name(1, 5), "001");
  EXPECT_EQ(case_name(999, 999), "999");
  // The width follows the count, not the number: 1000 cases need four digits, so the seventh is
  // "0007", while 999 cases still fit in three.
  EXPECT_EQ(case_name(7, 1000), "0007");
  EXPECT_EQ(case_name(12345, 99999), "12345");
}

}  // namespace
