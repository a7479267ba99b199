// A set's groups file: what it may hold, each mistake named by its line, and
// the groups a made set gets.
#include "cases/set/groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases/set/set_files.h"
#include "run_binary.h"

using namespace mxcalc_cases;

namespace {

// Each row is written as the groups file of one four-case set and read back. The first two rows
// must be read; the others must fail with the error that ends as given.
TEST(Groups, AreReadOrRefusedByLine) {
  std::vector<std::string> four{"001", "002", "003", "004"};
  struct {
    const char* text;
    const char* error;  // how the error ends, or nullptr: read
  } cases[] = {
      {"valid 70 1-3\ninvalid 30 4 hidden\n", nullptr},
      {"# a comment\n\nall 1 1-4\n", nullptr},
      {"valid 70\n", ", line 1: wants NAME WEIGHT CASES [hidden]"},
      {"valid x 1-4\n", ", line 1: the weight x is no number from 0 to 1000000"},
      {"valid -1 1-4\n", ", line 1: the weight -1 is no number from 0 to 1000000"},
      {"valid 1 4-1\n", ", line 1: the cases 4-1 are no list such as 1-80 or 3,7-9"},
      {"a 1 1-2\nb 1 3-4 secret\n",
       ", line 2: after the cases comes hidden or nothing, not secret"},
      {"a 1 1-4 hidden more\n", ", line 1: more than NAME WEIGHT CASES [hidden]"},
      {"a 1 1-3\n", ": case 004 is in no group"},
      {"a 1 1-4\nb 1 4\n", ": case 004 is in two groups"},
  };
  mxcalc_test::temp_dir tmp;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // write_file truncates, so each row replaces the one before it in the same folder.
    ASSERT_TRUE(write_file(tmp.path + "/groups", c.text));
    std::vector<case_group> groups;
    std::string error;
    bool read = read_groups(tmp.path, four, &groups, &error);
    EXPECT_EQ(read, c.error == nullptr) << error;
    if (c.error != nullptr) {
      std::string end = c.error;
      // The error starts with the file's path, which changes from run to run; the rows therefore
      // hold only the ending.
      EXPECT_EQ(error.rfind(tmp.path + "/groups"), 0u) << error;
      // The size is compared first: for an error shorter than the ending, the subtraction would
      // wrap and compare would throw.
      EXPECT_EQ(error.size() >= end.size() &&
                    error.compare(error.size() - end.size(), end.size(), end) == 0,
                true)
          << error;
    }
  }
  std::vector<case_group> groups;
  std::string error;
  ASSERT_TRUE(write_file(tmp.path + "/groups", "valid 70 1-3\ninvalid 30 4 hidden\n"));
  ASSERT_TRUE(read_groups(tmp.path, four, &groups, &error));
  EXPECT_EQ(groups_text(groups), "valid 70 1-3\ninvalid 30 4 hidden\n");
  EXPECT_TRUE(groups[1].hidden);
  // No file: no groups, and no error.
  mxcalc_test::temp_dir none;
  // groups still holds the two groups read above, so finding it empty also shows that read_groups
  // clears old contents.
  EXPECT_TRUE(read_groups(none.path, four, &groups, &error));
  EXPECT_TRUE(groups.empty());
}

TEST(Groups, OfAMadeSetAreItsValidAndItsBrokenCasesByCount) {
  std::vector<case_group> groups = made_groups({false, false, true, false, true});
  ASSERT_EQ(groups.size(), 2u);
  // Cases 3 and 5 are broken: 2 of 5 weigh 40, the other three 60.
  EXPECT_EQ(groups_text(groups), "valid 60 1,2,4\ninvalid 40 3,5 hidden\n");
  // With nothing broken there is no invalid line, and the one group weighs 100.
  EXPECT_EQ(groups_text(made_groups({false, false, false})), "valid 100 1-3\n");
}

}  // namespace
