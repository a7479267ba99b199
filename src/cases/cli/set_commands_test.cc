// make and answer in-process: a full disk under make --force (the failure
// switch), and the inputs answer refuses.
#include "cases/cli/commands.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "cases/set/set_files.h"
#include "run_binary.h"

namespace fs = std::filesystem;

using namespace mxcalc_cases;

namespace {

// A kept file is replaced whole or not at all: a full disk while its new
// bytes are written leaves the old one and nothing beside it; a link's
// target is what is replaced; a device is written as it is.
TEST(SetFiles, AReplacedFileIsWholeOrAsItWas) {
  mxcalc_test::temp_dir tmp;
  std::string kept = tmp.path + "/report.json";
  ASSERT_TRUE(write_file(kept, "the earlier report\n"));
  fail_file_write(1, ENOSPC);
  EXPECT_FALSE(replace_file(kept, "the new one\n"));
  EXPECT_EQ(errno, ENOSPC);
  fail_file_write(0, 0);
  std::string text;
  ASSERT_TRUE(read_file(kept, &text));
  EXPECT_EQ(text, "the earlier report\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path), fs::directory_iterator()), 1);
  ASSERT_TRUE(replace_file(kept, "the new one\n"));
  ASSERT_TRUE(read_file(kept, &text));
  EXPECT_EQ(text, "the new one\n");
  fs::create_symlink(kept, tmp.path + "/link.json");
  ASSERT_TRUE(replace_file(tmp.path + "/link.json", "through the link\n"));
  EXPECT_TRUE(fs::is_symlink(tmp.path + "/link.json"));
  ASSERT_TRUE(read_file(kept, &text));
  EXPECT_EQ(text, "through the link\n");
  EXPECT_TRUE(can_replace("/dev/null"));
  EXPECT_TRUE(replace_file("/dev/null", "dropped\n"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_FALSE(can_replace(tmp.path));
  EXPECT_FALSE(can_replace(tmp.path + "/no/such/folder/r.json"));
}

TEST(SetFiles, AFullDiskLeavesTheOldSetWhole) {
  mxcalc_test::temp_dir tmp;
  std::string set = tmp.path + "/set";
  std::cout.setstate(std::ios::goodbit);
  ASSERT_EQ(make_command({"--seed", "5", set, "100"}), 0);
  fingerprint before = fingerprint_of(set);
  fail_file_write(65, ENOSPC);
  EXPECT_EQ(make_command({"--force", "--seed", "6", set, "100"}), 2);
  fail_file_write(0, 0);
  EXPECT_EQ(fingerprint_of(set), before) << "the old set is as it was";
  std::vector<std::string> beside;
  for (const auto& entry : fs::directory_iterator(tmp.path)) {
    beside.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(beside, std::vector<std::string>{"set"}) << "nothing is left beside it";
  // Whole, the new set takes the old one's place; a hand-written input is
  // never replaced, but references answer wrote for it are its own.
  ASSERT_EQ(make_command({"--force", "--seed", "6", set, "3"}), 0);
  EXPECT_EQ(fingerprint_of(set).size(), 3u * 5 + 2) << "the cases, the groups and the manifest";
  std::ofstream(set + "/900.in") << "A=[1]\n\nA\n";
  ASSERT_EQ(answer_command({set}), 0);
  EXPECT_EQ(make_command({"--force", set, "3"}), 2);
  EXPECT_TRUE(fs::exists(set + "/900.in"));
}

TEST(SetFiles, AnswerRefusesWhatIsNotAReadableFile) {
  mxcalc_test::temp_dir tmp;
  std::string set = tmp.path + "/set";
  fs::create_directories(set + "/003.in");
  std::ofstream(set + "/001.in") << "A=[1]\n\nA\n";
  EXPECT_EQ(answer_command({set}), 2);
  EXPECT_FALSE(fs::exists(set + "/001.out")) << "nothing is written before every input is read";
  fs::remove(set + "/003.in");
  // An input that cannot be read: root reads any file, so as nobody.
  fs::permissions(set + "/001.in", fs::perms::none);
  if (geteuid() == 0 && mxcalc_test::emulated_build()) {
    GTEST_SKIP() << "nobody's run of the tool cannot go through qemu-user";
  }
  if (geteuid() == 0) {
    char name[] = "/var/tmp/mxcalc-answer-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    std::string root = name;
    fs::copy_file(MXCALC_CASES_BINARY, root + "/mxcalc-cases");
    fs::create_directory(root + "/set");
    fs::copy_file(set + "/001.in", root + "/set/001.in");
    fs::permissions(root + "/set/001.in", fs::perms::none);
    fs::permissions(root, fs::perms::all);
    fs::permissions(root + "/set", fs::perms::all);
    mxcalc_test::process_result r =
        mxcalc_test::run_binary("/usr/bin/setpriv",
                                {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                 root + "/mxcalc-cases", "answer", root + "/set"},
                                "");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("cannot read " + root + "/set/001.in: Permission denied"),
              std::string::npos)
        << r.err;
    fs::remove_all(root);
  } else {
    EXPECT_EQ(answer_command({set}), 2);
  }
}

}  // namespace
