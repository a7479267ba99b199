// The init's arguments and report, each written and read back.
#include "cases/box/init_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mxcalc_cases;

namespace {

// Both tests pass a writer's output straight to its parser and compare fields, so a change made on
// one side alone fails here. Each then lists malformed inputs that the parser must refuse.
TEST(InitReport, ReadsBackWhatItWrites) {
  init_report r{init_report::end::wall_limit, 9, confine_step::limits, 1.25, 3.5, 123456789};
  init_report back;
  ASSERT_TRUE(parse_report(report_line(r), &back));
  EXPECT_EQ(back.how, r.how);
  EXPECT_EQ(back.value, 9);
  EXPECT_EQ(back.step, confine_step::limits);
  EXPECT_DOUBLE_EQ(back.cpu_seconds, 1.25);
  EXPECT_EQ(back.peak_bytes, 123456789);
  // In order: nothing at all, missing fields, an end and a step out of range, and a line complete
  // but for its newline, so a report cut short is not taken for a whole one.
  for (const char* bad : {"", "end=1 value=0", "end=9 value=0 step=0 cpu=0 wall=0 peak=0\n",
                          "end=0 value=0 step=99 cpu=0 wall=0 peak=0\n",
                          "end=0 value=0 step=0 cpu=0 wall=0 peak=0"}) {
    EXPECT_FALSE(parse_report(bad, &back)) << bad;
  }
}

TEST(InitArguments, ReadBackWhatTheyWrite) {
  init_limits l;
  l.cpu_seconds = 1.5;
  l.wall_seconds = 4.25;
  // One and a half times the tree's 256 MiB, the ratio init_limits_of uses without a cgroup:
  // 268435456 / 2 * 3 = 402653184.
  l.memory_bytes = 402653184;
  l.tree_memory_bytes = 268435456;
  // 16 MiB plus one byte, as init_limits_of adds one to the output limit.
  l.file_bytes = 16777217;
  l.processes = 10;
  l.open_files = 64;
  l.cgroup = 2;
  // 2^28 + 1024, the form first_slot_uid gives: a value well past 16 bits must survive.
  l.uid = 268436480;
  l.in_box = true;
  l.probe = true;
  // The program's own "--" and "x=1" look like the init's syntax; parsing must stop at the first
  // "--" and leave them alone.
  std::vector<std::string> a = init_arguments(l, "/bin/prog", {"prog", "--", "x=1"});
  init_limits back;
  size_t rest = 0;
  ASSERT_TRUE(parse_limits(a, &back, &rest));
  EXPECT_EQ(a[rest], "/bin/prog");
  EXPECT_EQ(std::vector<std::string>(a.begin() + static_cast<long>(rest) + 1, a.end()),
            (std::vector<std::string>{"prog", "--", "x=1"}));
  EXPECT_DOUBLE_EQ(back.cpu_seconds, 1.5);
  EXPECT_DOUBLE_EQ(back.wall_seconds, 4.25);
  EXPECT_EQ(back.memory_bytes, l.memory_bytes);
  EXPECT_EQ(back.tree_memory_bytes, l.tree_memory_bytes);
  EXPECT_EQ(back.file_bytes, l.file_bytes);
  EXPECT_EQ(back.processes, 10);
  EXPECT_EQ(back.open_files, 64);
  EXPECT_EQ(back.cgroup, 2);
  EXPECT_EQ(back.uid, l.uid);
  EXPECT_TRUE(back.in_box);
  EXPECT_TRUE(back.probe);
  // In order: no arguments, no program after "--", a value that is no number, a negative one, an
  // unknown cgroup version and an unknown name.
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{},
                                             {"cpu=1", "--"},
                                             {"cpu=x", "--", "p"},
                                             {"cpu=-1", "--", "p"},
                                             {"cgroup=3", "--", "p"},
                                             {"colour=1", "--", "p"}}) {
    EXPECT_FALSE(parse_limits(bad, &back, &rest)) << (bad.empty() ? "" : bad[0]);
  }
}

}  // namespace
