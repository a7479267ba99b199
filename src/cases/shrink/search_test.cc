// The shrink's search and passes against fake predicates, in-process: no
// text is run twice, and where the search ends no single removal of a pass
// still fails.
#include "cases/shrink/search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "cases/set/case_set.h"
#include "cases/shrink/passes.h"

using namespace mxcalc_cases;

namespace {

// A predicate that counts how often each text reached it.
struct counting {
  std::map<std::string, int> asked;
  std::function<bool(const std::string&)> fails;
  shrink_search::predicate predicate() {
    return [this](const std::string& text) {
      ++asked[text];
      return fails(text);
    };
  }
  int most_asked() const {
    int most = 0;
    for (const auto& [text, n] : asked) most = std::max(most, n);
    return most;
  }
};

const pass_logger quiet = [](const char*, size_t, size_t, size_t) {};

TEST(ShrinkSearch, ReducesToTheItemsThatFailAndAsksOnceAText) {
  struct {
    std::vector<int> items, needed;
  } rows[] = {
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {3, 7}},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {0, 12}},
      {{5, 6, 7}, {5, 6, 7}},
      {{1, 2, 3, 4}, {2}},
  };
  for (const auto& row : rows) {
    counting c;
    auto text = [](const std::vector<int>& items) {
      std::string t = ",";
      for (int i : items) t += std::to_string(i) + ",";
      return t;
    };
    c.fails = [&](const std::string& t) {
      return std::all_of(row.needed.begin(), row.needed.end(), [&](int n) {
        return t.find("," + std::to_string(n) + ",") != std::string::npos;
      });
    };
    shrink_search s(c.predicate(), 1000, nullptr);
    std::vector<int> items = row.items;
    // Twice: the second pass over the same list asks nothing new.
    for (int round = 0; round < 2; ++round) s.reduce(items, 1, text);
    EXPECT_EQ(items, row.needed);
    EXPECT_EQ(c.most_asked(), 1) << "a text was run twice";
    EXPECT_EQ(s.runs(), c.asked.size());
  }
}

TEST(ShrinkSearch, StopsAtItsRunsAndWhenStopped) {
  counting c;
  c.fails = [](const std::string& t) { return t.find('x') != std::string::npos; };
  shrink_search s(c.predicate(), 3, nullptr);
  std::vector<char> chars(40, 'a');
  chars[17] = 'x';
  s.reduce(chars, 1, [](const std::vector<char>& v) { return std::string(v.begin(), v.end()); });
  EXPECT_EQ(s.runs(), 3u);
  EXPECT_TRUE(s.done());
  volatile std::sig_atomic_t stop = 1;
  shrink_search stopped(c.predicate(), 100, &stop);
  EXPECT_FALSE(stopped.fails("x")) << "no run once stopped";
  EXPECT_EQ(stopped.runs(), 0u);
}

// The passes on instances, with a predicate that wants a result holding a
// 7: what is left is one definition and one factor, 1x1.
TEST(ShrinkPasses, AnInstanceEndsOneMinimal) {
  struct {
    const char* start;
    const char* end;
  } rows[] = {
      // A 1x10 row times a 10x10 matrix: 1x1 fails the same way.
      {"A=[0 0 0 7 0 0 0 0 0 0]\nB=[1 2 3 4 5 6 7 8 9 10; 1 2 3 4 5 6 7 8 9 10; 1 2 3 4 5 6 7 8 9 "
       "10; "
       "1 2 3 4 5 6 7 8 9 10; 1 2 3 4 5 6 7 8 9 10; 1 2 3 4 5 6 7 8 9 10; 1 2 3 4 5 6 7 8 9 10; "
       "1 2 3 4 5 6 7 8 9 10; 1 2 3 4 5 6 7 8 9 10; 1 2 3 4 5 6 7 8 9 10]\n\nA*B+A*B\n",
       "B=[7]\n\nB\n"},
      {"A=[1 2; 3 4]\nB=[70 1; 2 3]\nC=[5]\n\nA+B-A\n", "B=[7]\n\nB\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.start);
    counting c;
    c.fails = [](const std::string& t) {
      reference r = solve_text(t);
      return r.status == 0 && r.out.find('7') != std::string::npos;
    };
    plain_instance p;
    ASSERT_TRUE(parse_plain(row.start, &p));
    shrink_search s(c.predicate(), 2000, nullptr);
    ASSERT_TRUE(s.fails(render_plain(p)));
    shrink_instance(s, &p, quiet);
    EXPECT_EQ(render_plain(p), row.end);
    EXPECT_EQ(c.most_asked(), 1) << "a text was run twice";
    EXPECT_LT(s.runs(), 2000u);
  }
}

TEST(ShrinkPasses, TextOutsideThePlainShapeLosesLinesThenCharacters) {
  counting c;
  c.fails = [](const std::string& t) { return t.find("[]") != std::string::npos; };
  shrink_search s(c.predicate(), 1000, nullptr);
  std::string start = "A = [1 2]\nno plain shape\nB=[]\n\nA+B\n";
  ASSERT_TRUE(s.fails(start));
  EXPECT_EQ(shrink_text(s, start, quiet), "[]");
  EXPECT_EQ(c.most_asked(), 1);
}

}  // namespace
