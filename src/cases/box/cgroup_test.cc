// The cgroup files read and written, against folders that hold what a
// kernel would show: cgroup v2 included, which a machine without its
// memory controller cannot show for real.
#include "cases/box/cgroup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace mxcalc_cases;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives "" just as an empty one does, so a comparison with "" does
// not show that the file exists.
std::string slurp(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A folder under /tmp, removed with its contents when the test's scope ends. mkdtemp writes the
// final name over the X's, so it needs an array it can change.
struct fake_folder {
  std::string path;
  fake_folder() {
    char name[] = "/tmp/mxcalc-cgroup-test-XXXXXX";
    path = mkdtemp(name);
  }
  ~fake_folder() { fs::remove_all(path); }
  // Makes the folders on the way, so "m/cgroup.procs" needs no earlier step. A second put replaces
  // the text, and the temporary stream is closed at the end of its statement, so the code under
  // test finds the text complete.
  void put(const std::string& file, const std::string& text) const {
    fs::create_directories(fs::path(path + "/" + file).parent_path());
    std::ofstream(path + "/" + file) << text;
  }
  void put_all(const std::vector<std::pair<std::string, std::string>>& files) const {
    for (const auto& [file, text] : files) put(file, text);
  }
};

// In each row the fourth field is the folder of the hierarchy that the mount shows as its root,
// the fifth is where it is mounted. The pids row has a root other than / and a space in its mount
// point, written \040 as the kernel does.
const char* const mountinfo =
    "24 30 0:22 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw,nsdelegate\n"
    "40 36 0:36 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
    "41 36 0:37 /docker/c1 /mnt/pids\\040v1 rw - cgroup cgroup rw,pids\n"
    "42 36 0:38 / /sys/fs/cgroup/cpu,cpuacct rw - cgroup cgroup rw,cpu,cpuacct\n";

TEST(Cgroup, FindsThisProcessesFolderInEachHierarchy) {
  // For pids, the root /docker/c1 is taken off /docker/c1/inner and the rest put after the mount
  // point, while /docker/c2 lies outside that root and gives nothing. The cpuacct row needs the
  // controller looked up within the list "cpu,cpuacct".
  struct {
    const char* controller;
    const char* self;
    const char* folder;
  } rows[] = {
      {"", "0::/user.slice/user@1000.service/app.slice\n",
       "/sys/fs/cgroup/user.slice/user@1000.service/app.slice"},
      {"", "0::/\n", "/sys/fs/cgroup"},
      {"memory", "4:memory:/process_api/x\n0::/\n", "/sys/fs/cgroup/memory/process_api/x"},
      // A mount of part of the hierarchy (a container's): the path is below its root.
      {"pids", "8:pids:/docker/c1/inner\n", "/mnt/pids v1/inner"},
      {"pids", "8:pids:/docker/c1\n", "/mnt/pids v1"},
      {"pids", "8:pids:/docker/c2\n", ""},
      {"cpuacct", "2:cpu,cpuacct:/a\n", "/sys/fs/cgroup/cpu,cpuacct/a"},
      {"memory", "0::/\n", ""},      // not in the list of this process
      {"blkio", "7:blkio:/\n", ""},  // not mounted
  };
  for (const auto& row : rows) {
    EXPECT_EQ(own_cgroup_folder(row.controller, row.self, mountinfo), row.folder)
        << row.controller << " " << row.self;
  }
}

TEST(Cgroup, TakesAVersion2FolderOnlyWhereItsChildrenGetMemoryAndPids) {
  fake_folder f;
  struct {
    const char* controllers;
    cgroup_version version;
    const char* why;
  } rows[] = {
      {"cpu memory pids\n", cgroup_version::v2, ""},
      {"memory\n", cgroup_version::none, "gives its children no pids controller"},
      {"", cgroup_version::none, "gives its children no memory controller"},
  };
  // The folder is given outright, so the two /proc texts can be empty. The last row lacks both
  // controllers and expects memory to be named. The v2 row's why is "", which find matches in
  // whatever text, so that row rests on version and path.
  for (const auto& row : rows) {
    f.put("cgroup.subtree_control", row.controllers);
    cgroup_place place = find_cgroup_place(f.path, "", "");
    EXPECT_EQ(place.version, row.version) << row.controllers;
    EXPECT_NE(place.why_not.find(row.why), std::string::npos) << place.why_not;
    if (row.version == cgroup_version::v2) {
      EXPECT_EQ(place.v2, f.path);
    }
  }
  EXPECT_NE(find_cgroup_place(f.path + "/none", "", "").why_not.find("is not a cgroup v2 folder"),
            std::string::npos);
  EXPECT_EQ(find_cgroup_place("off", "", "").version, cgroup_version::none);
  // Found: the own v2 folder, when it gives its children both.
  f.put("cg/cgroup.subtree_control", "memory pids\n");
  std::string info = "1 0 0:1 / " + f.path + "/cg rw - cgroup2 cgroup2 rw\n";
  EXPECT_EQ(find_cgroup_place("", "0::/\n", info).v2, f.path + "/cg");
  cgroup_place none = find_cgroup_place("", "0::/\n", "");
  EXPECT_EQ(none.version, cgroup_version::none);
  // rfind from position 0 can match only at the start: the reason must begin with these words,
  // whatever follows.
  EXPECT_EQ(none.why_not.rfind("no writable cgroup: ", 0), 0u) << none.why_not;
}

TEST(Cgroup, Version2LimitsAreWrittenAndItsCountsRead) {
  fake_folder f;
  for (const char* file : {"memory.max", "memory.swap.max", "pids.max", "cgroup.procs", "cpu.stat",
                           "memory.current"}) {
    f.put(file, "");
  }
  run_cgroup group;
  group.dirs = {f.path};
  std::string error;
  // 256 << 20 is 268435456 bytes. Swap is set to 0, or the run could go past its memory limit by
  // swapping.
  ASSERT_TRUE(configure_run_cgroup(cgroup_version::v2, {256ll << 20, 67}, &group, &error)) << error;
  EXPECT_EQ(slurp(f.path + "/memory.max"), "268435456");
  EXPECT_EQ(slurp(f.path + "/memory.swap.max"), "0");
  EXPECT_EQ(slurp(f.path + "/pids.max"), "67");
  close_cgroup_files(&group);

  // The descriptors are closed by now, so the counts must be found through group.dirs. usage_usec
  // is in microseconds: 1500000 gives 1.5 seconds. The max line gives limit_hits, the oom_kill
  // line oom_kills.
  f.put_all({{"cpu.stat", "usage_usec 1500000\nuser_usec 1000000\nsystem_usec 500000\n"},
             {"memory.current", "4096\n"},
             {"memory.events", "low 0\nhigh 0\nmax 3\noom 1\noom_kill 1\noom_group_kill 0\n"}});
  cgroup_usage usage;
  ASSERT_TRUE(read_cgroup_usage(group, &usage));
  EXPECT_DOUBLE_EQ(usage.cpu_seconds, 1.5);
  EXPECT_EQ(usage.peak_bytes, -1) << "a kernel without memory.peak";
  EXPECT_EQ(usage.current_bytes, 4096);
  EXPECT_EQ(usage.limit_hits, 3);
  EXPECT_EQ(usage.oom_kills, 1);
  f.put("memory.peak", "268435456\n");
  ASSERT_TRUE(read_cgroup_usage(group, &usage));
  EXPECT_EQ(usage.peak_bytes, 268435456);
}

TEST(Cgroup, Version1LimitsGoToEachHierarchy) {
  fake_folder f;
  for (const char* file : {"m/memory.limit_in_bytes", "m/memory.memsw.limit_in_bytes",
                           "m/cgroup.procs", "m/memory.usage_in_bytes", "p/pids.max",
                           "p/cgroup.procs", "c/cgroup.procs", "c/cpuacct.usage"}) {
    f.put(file, "");
  }
  run_cgroup group;
  group.dirs = {f.path + "/m", f.path + "/p", f.path + "/c"};
  std::string error;
  // 64 << 20 is 67108864. In v1 memsw counts memory and swap together, so the same number in both
  // leaves no room for swap. The folders in dirs are in the order memory, pids, cpuacct.
  ASSERT_TRUE(configure_run_cgroup(cgroup_version::v1, {64ll << 20, 0}, &group, &error)) << error;
  EXPECT_EQ(slurp(f.path + "/m/memory.limit_in_bytes"), "67108864");
  EXPECT_EQ(slurp(f.path + "/m/memory.memsw.limit_in_bytes"), "67108864");
  EXPECT_EQ(slurp(f.path + "/p/pids.max"), "") << "no process limit asked for";
  EXPECT_EQ(group.procs.size(), 3u);
  close_cgroup_files(&group);

  // cpuacct.usage is in nanoseconds: 2500000000 gives 2.5 seconds. The oom_kill key has to match
  // as a whole word, since a match by prefix would stop at oom_kill_disable and give 0.
  f.put_all({{"c/cpuacct.usage", "2500000000\n"},
             {"m/memory.max_usage_in_bytes", "1048576\n"},
             {"m/memory.usage_in_bytes", "8192\n"},
             {"m/memory.failcnt", "0\n"},
             {"m/memory.oom_control", "oom_kill_disable 0\nunder_oom 0\noom_kill 2\n"}});
  cgroup_usage usage;
  ASSERT_TRUE(read_cgroup_usage(group, &usage));
  EXPECT_DOUBLE_EQ(usage.cpu_seconds, 2.5);
  EXPECT_EQ(usage.peak_bytes, 1048576);
  EXPECT_EQ(usage.oom_kills, 2);
  EXPECT_EQ(usage.limit_hits, 0);
}

TEST(Cgroup, AFileTheKernelWouldShowAndDoesNotFailsTheRun) {
  fake_folder f;
  f.put("memory.max", "");
  run_cgroup group;
  group.dirs = {f.path};
  std::string error;
  // Only memory.max exists. The error expected is about pids.max, so the missing memory.swap.max
  // is passed over: a kernel without swap accounting has no such file.
  EXPECT_FALSE(configure_run_cgroup(cgroup_version::v2, {1 << 20, 10}, &group, &error));
  EXPECT_EQ(error, "cannot write 10 to " + f.path + "/pids.max: No such file or directory");
  close_cgroup_files(&group);
  cgroup_usage usage;
  EXPECT_FALSE(read_cgroup_usage(group, &usage)) << "no cpu.stat";
  for (const char* bad : {"", "usage_usec\n", "user_usec 5\n"}) {
    double seconds = 0;
    EXPECT_FALSE(parse_cpu_seconds(cgroup_version::v2, bad, &seconds)) << bad;
  }
  double seconds = 0;
  EXPECT_FALSE(parse_cpu_seconds(cgroup_version::v1, "x\n", &seconds));
}

}  // namespace
