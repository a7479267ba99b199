// The limits hold for a run's whole tree: each row is a mode of a program
// (hostile/greedy.c) that holds memory or CPU time where a per-process
// limit does not see it, and answers rightly only if it got what it
// wanted. Each runs through the real binary under a 256 MB limit, in the
// box and without it, with the run's cgroup and with --cgroup off, as root
// and as an unprivileged user (who has no cgroup to write in here, so the
// limits are per process). Fair programs pass in every one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "cases/box/cgroup.h"
#include "cases/set/set_files.h"
#include "run_binary.h"

using namespace mxcalc_cases;
namespace fs = std::filesystem;

namespace {

// A uid of no account, of this test process alone.
const uid_t test_user = 42500 + static_cast<uid_t>(getpid()) % 20000;

// What a row must come to; verdict "" is not checked, "not passed" is any
// verdict but passed.
struct outcome {
  const char* verdict;
  const char* message = "";      // how the message begins
  const char* stderr_tail = "";  // what the tail holds
};

struct limits_row {
  const char* mode;
  outcome cgroup, per_process;
  // Refused by the box's system-call filter; without the box the kernel's
  // own defaults stop it (the memlock limit, msgmnb, ...), each its own way.
  bool box_refuses = false;
  std::vector<std::string> options = {};
};

const limits_row rows[] = {
    {"children", {"memory-limit", "peak 2", ""}, {"memory-limit", "peak ", ""}},
    // Per process the kernel bounds them by each process's descriptors
    // and the machine's socket buffer size only: no row.
    {"sockets", {"memory-limit", "peak 2", ""}, {""}},
    // The kernel's pipe pages per user stop it before the limit.
    {"pipes", {"wrong-status", "exit status 7"}, {"wrong-status", "exit status 7"}},
    {"io_uring",
     {"wrong-status", "exit status 7", "greedy: io_uring_setup refused: Operation not permitted"},
     {"wrong-status", "exit status 7", "greedy: io_uring_setup refused: Operation not permitted"},
     true},
    {"msgqueue",
     {"wrong-status", "exit status 7", "greedy: msgget refused: Operation not permitted"},
     {"wrong-status", "exit status 7", "greedy: msgget refused: Operation not permitted"},
     true},
    {"userns",
     {"wrong-status", "exit status 7", "greedy: unshare refused: Operation not permitted"},
     {"wrong-status", "exit status 7", "greedy: unshare refused: Operation not permitted"},
     true},
    // The CPU time when the limit is seen depends on how busy the machine is.
    {"sigchld",
     {"timed-out", "CPU time "},
     {"timed-out", "CPU time "},
     false,
     {"--time-limit", "1", "--wall-limit", "60"}},
    {"fallocate",
     {"wrong-status", "exit status 7", "greedy: fallocate refused: Illegal seek"},
     {"wrong-status", "exit status 7", "greedy: fallocate refused: Illegal seek"}},
    {"threads", {"passed"}, {"passed"}},
    {"touch", {"passed"}, {"passed"}},
    // Per process the address-space backstop refuses it, and nothing
    // tells the checker so.
    {"huge", {"memory-limit", "peak 2"}, {"wrong-status", "exit status 7"}},
};

struct param {
  bool other_user, boxed, cgroup_off;
};

std::string param_name(const ::testing::TestParamInfo<param>& info) {
  return std::string(info.param.other_user ? "Unprivileged" : "AsInvoked") +
         (info.param.boxed ? "InTheSandbox" : "WithoutIt") +
         (info.param.cgroup_off ? "CgroupOff" : "");
}

bool has_bwrap() {
  return system("command -v bwrap >/dev/null 2>&1") == 0;
}

// The cgroups in place that the check of process maker made and left.
std::vector<std::string> left_cgroups(const cgroup_place& place, pid_t maker) {
  std::vector<std::string> left;
  for (const std::string& dir : {place.v2, place.memory, place.pids, place.cpuacct}) {
    std::error_code error;
    if (dir.empty() || !fs::is_directory(dir, error)) continue;
    for (const auto& entry : fs::directory_iterator(dir)) {
      std::string name = entry.path().filename().string();
      unsigned long long ns = 0, n = 0;
      long pid = 0;
      if (std::sscanf(name.c_str(), "mxcalc-cases-%llu-%ld-%llu", &ns, &pid, &n) == 3 &&
          pid == maker) {
        left.push_back(entry.path().string());
      }
    }
  }
  return left;
}

struct Limits : ::testing::TestWithParam<param> {
  std::string root;
  cgroup_place place = find_cgroup_place("");

  void SetUp() override {
    if (mxcalc_test::emulated_build()) GTEST_SKIP() << "the programs cannot run under qemu-user";
    if (GetParam().other_user && geteuid() != 0) GTEST_SKIP() << "needs root to take another uid";
    if (GetParam().boxed && !has_bwrap()) GTEST_SKIP() << "bubblewrap is not installed";
    char name[] = "/var/tmp/mxcalc-limits-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root = name;
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const char* dir : {"/bin", "/answer"}) fs::create_directory(root + dir);
    for (const std::string& from :
         {std::string(MXCALC_CASES_BINARY), std::string(MXCALC_CASES_INIT),
          std::string(MXCALC_HOSTILE_DIR) + "/greedy"}) {
      fs::copy_file(from, root + "/bin/" + fs::path(from).filename().string());
    }
    ASSERT_EQ(mxcalc_test::run_binary(
                  bin("mxcalc-cases"),
                  {"mxcalc-cases", "make", "--seed", "5", "--invalid", "0", root + "/set", "1"}, "")
                  .status,
              0);
    // The reference, where a program may read it: a fair one prints it.
    fs::copy_file(root + "/set/001.out", root + "/answer/001.out");
    // Open to a run's own uid: folders and programs 0755, the rest 0644.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      bool enterable = entry.is_directory() || entry.path().parent_path() == root + "/bin";
      fs::permissions(entry.path(), enterable ? fs::perms(0755) : fs::perms(0644));
    }
    if (GetParam().other_user) {
      ASSERT_TRUE(mxcalc_test::give_tree(root, test_user));
    }
  }
  void TearDown() override {
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
  }

  std::string bin(const std::string& name) const { return root + "/bin/" + name; }

  std::vector<std::string> check_command(const limits_row& row) const {
    std::vector<std::string> argv;
    if (GetParam().other_user) {
      std::string id = std::to_string(test_user);
      argv = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
    }
    argv.insert(argv.end(),
                {bin("mxcalc-cases"), "check", "-q", "--memory-limit", "256", "--report",
                 "json:" + root + "/report.json", "--isolation", GetParam().boxed ? "on" : "off",
                 "--cgroup", GetParam().cgroup_off ? "off" : "auto"});
    argv.insert(argv.end(), row.options.begin(), row.options.end());
    argv.insert(argv.end(), {root + "/set", "--", bin("greedy"), row.mode});
    if (std::string(row.mode) == "touch") argv.push_back("230");
    argv.push_back(root + "/answer/001.out");
    return argv;
  }

  // Whether this check's limits come from a cgroup.
  bool with_cgroup() const {
    return !GetParam().cgroup_off && !GetParam().other_user &&
           place.version != cgroup_version::none;
  }
};

TEST_P(Limits, EachRowHasItsVerdict) {
  for (const limits_row& row : rows) {
    SCOPED_TRACE(row.mode);
    const outcome& want = with_cgroup() ? row.cgroup : row.per_process;
    if (want.verdict[0] == '\0') continue;
    std::vector<std::string> argv = check_command(row);
    // Its process ID names its cgroups (setpriv executes the tool in its place).
    int output = mxcalc_test::temp_input_file();
    pid_t checker = mxcalc_test::start_binary(argv[0], argv, {-1, output, output});
    mxcalc_test::wait_binary(checker);
    std::string said = mxcalc_test::read_all(output);
    close(output);
    std::string text;
    ASSERT_TRUE(read_file(root + "/report.json", &text)) << said;
    nlohmann::json report = nlohmann::json::parse(text);
    EXPECT_EQ(report["limits"], with_cgroup() ? limits_name(place.version) : "per process");
    const nlohmann::json& c = report["cases"][0];
    std::string verdict = c["verdict"], message = c["message"];
    std::string tail = c.contains("stderr_tail") ? std::string(c["stderr_tail"]) : "";
    bool exact = GetParam().boxed || !row.box_refuses;
    if (exact && std::string(want.verdict) != "not passed") {
      EXPECT_EQ(verdict, want.verdict) << message << "\n" << tail;
      EXPECT_EQ(message.rfind(want.message, 0), 0u) << message;
      EXPECT_NE(tail.find(want.stderr_tail), std::string::npos) << tail;
    } else {
      EXPECT_NE(verdict, "passed") << "it held what it wanted";
    }
    if (verdict == "memory-limit" && with_cgroup()) {
      EXPECT_NE(message.find(", killed by the kernel at the limit"), std::string::npos) << message;
    }
    if (std::string(row.mode) == "touch") {
      double peak = c["peak_memory"].get<double>() / (1 << 20);
      EXPECT_NEAR(peak, 230, 23) << "the peak is what the program used";
    }
    EXPECT_EQ(left_cgroups(place, checker), std::vector<std::string>{});
  }
}

INSTANTIATE_TEST_SUITE_P(Isolation, Limits,
                         ::testing::Values(param{false, true, false}, param{false, false, false},
                                           param{false, true, true}, param{false, false, true},
                                           param{true, true, false}, param{true, false, false}),
                         param_name);

bool wait_for(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A check ended by SIGTERM, or killed with SIGKILL, leaves no cgroup once
// the next check has started; nor does one whose maker left it.
struct LeftCgroups : Limits {
  void SetUp() override {
    if (geteuid() != 0 || place.version == cgroup_version::none) {
      GTEST_SKIP() << "no cgroup this process may write in";
    }
    Limits::SetUp();
  }

  pid_t start_sleeping_check() {
    limits_row sleeper{"sleep", {""}, {""}};
    std::vector<std::string> argv = check_command(sleeper);
    argv.insert(argv.begin() + 2, {"-j", "2"});
    int null = open("/dev/null", O_RDWR);
    pid_t pid = mxcalc_test::start_binary(argv[0], argv, {null, null, null});
    close(null);
    return pid;
  }
};

TEST_P(LeftCgroups, NoneRemainAfterSigtermOrSigkill) {
  for (int sig : {SIGTERM, SIGKILL}) {
    SCOPED_TRACE(sig);
    // A folder that a check gone before it could remove it left: of a
    // process number no process can have (a PID that ended may come round
    // again while the machine is busy), its run's number this test's own
    // (the test runs in its other rows at once).
    std::string pid_max;
    ASSERT_TRUE(read_file("/proc/sys/kernel/pid_max", &pid_max));
    long gone = std::strtol(pid_max.c_str(), nullptr, 10);
    unsigned long long ns = 0;
    ASSERT_EQ(std::sscanf(run_cgroup_name(1).c_str(), "mxcalc-cases-%llu-", &ns), 1);
    std::string stale = (place.version == cgroup_version::v2 ? place.v2 : place.memory) +
                        "/mxcalc-cases-" + std::to_string(ns) + "-" + std::to_string(gone) + "-" +
                        std::to_string(getpid());
    ASSERT_EQ(mkdir(stale.c_str(), 0755), 0) << stale;

    pid_t checker = start_sleeping_check();
    EXPECT_TRUE(wait_for([&] { return !left_cgroups(place, checker).empty(); }))
        << "the run's cgroup was made";
    EXPECT_TRUE(fs::exists(stale) == false) << "the stale one was removed at the start";
    kill(checker, sig);
    waitpid(checker, nullptr, 0);
    if (sig == SIGTERM) {
      EXPECT_EQ(left_cgroups(place, checker), std::vector<std::string>{});
    } else {
      // Its janitor removes them, and else the next check would.
      EXPECT_TRUE(wait_for([&] { return left_cgroups(place, checker).empty(); }))
          << left_cgroups(place, checker).size() << " left";
    }
    std::error_code ignored;
    fs::remove(stale, ignored);
  }
}

// A folder of the name a run's cgroup takes, an earlier process's of the
// same number: it goes, and the run gets a fresh one.
TEST_P(LeftCgroups, AnEarlierProcesssCgroupOfTheSameNameIsReplaced) {
  std::string name = run_cgroup_name(900 + (GetParam().boxed ? 1 : 0));
  std::vector<std::string> parents =
      place.version == cgroup_version::v2
          ? std::vector<std::string>{place.v2}
          : std::vector<std::string>{place.memory, place.pids, place.cpuacct};
  for (const std::string& parent : parents) {
    ASSERT_EQ(mkdir((parent + "/" + name).c_str(), 0755), 0) << parent;
  }
  run_cgroup group;
  std::string error;
  ASSERT_TRUE(make_run_cgroup(place, name, {64ll << 20, 5}, &group, &error)) << error;
  cgroup_usage usage;
  EXPECT_TRUE(read_cgroup_usage(group, &usage));
  EXPECT_TRUE(remove_run_cgroup(&group));
  for (const std::string& parent : parents) EXPECT_FALSE(fs::exists(parent + "/" + name));
}

INSTANTIATE_TEST_SUITE_P(Isolation, LeftCgroups,
                         ::testing::Values(param{false, true, false}, param{false, false, false}),
                         param_name);

}  // namespace
