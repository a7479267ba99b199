// What a checked program is and what it can reach, as it reports it from
// inside its run (hostile/self_report.c), against what the check promises:
// as root and as an unprivileged user, in the box and without it. The runs
// are made in-process, in a child of this test that takes the user's uid,
// so that the program's whole report comes back.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "cases/box/run_setup.h"
#include "cases/box/runner.h"
#include "cases/cli/check_options.h"
#include "cases/set/set_files.h"
#include "run_binary.h"

using namespace mxcalc_cases;
namespace fs = std::filesystem;

namespace {

// A uid of no account, of this test process alone.
const uid_t test_user = 42000 + static_cast<uid_t>(getpid()) % 20000;

struct mode {
  bool other_user, boxed;
};

std::string mode_name(const ::testing::TestParamInfo<mode>& info) {
  return std::string(info.param.other_user ? "Unprivileged" : "AsInvoked") +
         (info.param.boxed ? "InTheSandbox" : "WithoutIt");
}

bool has_bwrap() {
  return system("command -v bwrap >/dev/null 2>&1") == 0;
}

// The key the test puts in its session keyring, which no run may find.
constexpr const char* key_name = "mxcalc-self-report-key";

struct SelfReport : ::testing::TestWithParam<mode> {
  std::string root, marker;
  long key = -1;

  std::string at(const std::string& name) const { return root + "/" + name; }

  void SetUp() override {
    if (mxcalc_test::emulated_build()) GTEST_SKIP() << "the programs cannot run under qemu-user";
    if (GetParam().other_user && geteuid() != 0) GTEST_SKIP() << "needs root to take another uid";
    if (GetParam().boxed && !has_bwrap()) GTEST_SKIP() << "bubblewrap is not installed";
    char name[] = "/var/tmp/mxcalc-self-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root = name;
    fs::permissions(root, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(at("bin"));
    fs::copy_file(std::string(MXCALC_HOSTILE_DIR) + "/self_report", at("bin/self_report"));
    fs::copy_file(MXCALC_BINARY, at("bin/mxcalc"));  // a solver on the checker's search path
    // The build tree may be closed to the test's user (a checkout in a 0700 folder).
    fs::copy_file(MXCALC_CASES_INIT, at("bin/mxcalc-cases-init"));
    std::ofstream(at("bin/helper.txt")) << "beside the program\n";
    fs::create_directories(at("allowed"));
    std::ofstream(at("allowed/module.txt")) << "shown by --allow\n";
    std::ofstream(at("not-allowed.txt")) << "beside the allowed folder\n";
    fs::create_directories(at("private"));
    std::ofstream(at("private/secret")) << "the teacher's\n";
    fs::permissions(at("private"), fs::perms::owner_all);
    fs::permissions(at("private/secret"), fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(at("tmpdir"));
    fs::permissions(at("tmpdir"), fs::perms::owner_all);
    std::ofstream(at("bin/report.json")) << "{}\n";
    ASSERT_EQ(mxcalc_test::run_binary(MXCALC_CASES_BINARY,
                                      {"mxcalc-cases", "make", "--seed", "7", at("set"), "1"}, "")
                  .status,
              0);
    marker = "/tmp/mxcalc-self-" + std::to_string(getpid());
    std::ofstream(marker) << "on the host\n";
    if (GetParam().other_user) {
      ASSERT_TRUE(mxcalc_test::give_tree(root, test_user));
      ASSERT_EQ(chown(marker.c_str(), test_user, test_user), 0);
    }
    key = syscall(SYS_add_key, "user", key_name, "secret", 6, -3 /* the session keyring */);
  }

  void TearDown() override {
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
    if (!marker.empty()) fs::remove(marker, ignored);
    if (key >= 0) syscall(SYS_keyctl, 21 /* KEYCTL_INVALIDATE */, key);
  }

  std::vector<std::string> probed() const {
    return {"/etc/shadow",
            at("set/001.out"),
            at("private/secret"),
            at("bin/report.json"),
            at("bin/mxcalc"),
            at("tmpdir"),
            marker,
            "/proc/sys/fs/pipe-max-size",
            ".",
            at("bin/helper.txt"),
            "/root",
            at("allowed/module.txt"),
            at("not-allowed.txt")};
  }

  // The program's standard output from one run, made by a child of this
  // process as the checking user.
  std::string report() {
    int ends[2];
    if (pipe(ends) != 0) return "pipe failed";
    pid_t pid = fork();
    if (pid == 0) {
      close(ends[0]);
      _exit(run_in_child(ends[1]));
    }
    close(ends[1]);
    std::string text;
    char block[4096];
    for (ssize_t n; (n = read(ends[0], block, sizeof block)) > 0;) text.append(block, n);
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return text;
  }

  int run_in_child(int out) {
    auto say = [&](const std::string& text) {
      (void)!write(out, text.data(), text.size());
      return 0;
    };
    if (GetParam().other_user &&
        (setgroups(0, nullptr) != 0 || setresgid(test_user, test_user, test_user) != 0 ||
         setresuid(test_user, test_user, test_user) != 0)) {
      return say("cannot become the user");
    }
    setenv("PATH", (at("bin") + ":/usr/bin:/bin").c_str(), 1);
    setenv("TMPDIR", at("tmpdir").c_str(), 1);
    check_options o;
    args a{"--isolation", GetParam().boxed ? "on" : "off"};
    a.insert(a.end(), {"--process-limit", "16", "--allow", at("allowed")});
    a.insert(a.end(), {"--report", "json:" + at("bin/report.json")});
    a.insert(a.end(), {at("set"), "--", at("bin/self_report")});
    for (const std::string& p : probed()) a.push_back("probe=" + p);
    if (parse_check(a, &o) != 0) return say("bad options");
    o.init = at("bin/mxcalc-cases-init");
    run_setup setup;
    std::string error;
    if (!prepare_runs(o, o.dir, 1 << 20, &setup, &error)) return say("no setup: " + error);
    volatile std::sig_atomic_t stop = 0;
    std::string got;
    run_jobs(
        setup.plan, {at("set/001.in")}, 1,
        [&](size_t, const run_outcome& r) {
          got = r.started ? r.out : "not run: " + r.failure;
          return true;
        },
        &stop);
    return say(got);
  }
};

// Each fact's promised value, by mode (as root in the box, as a user in the
// box, as root without it, as a user without it); nullptr: none is promised.
// A value is matched as the start of what the program reported.
struct promise {
  std::string fact;
  const char* want[4];
};

std::vector<promise> promises(const SelfReport& t) {
  const char* none = "0000000000000000";
  std::vector<promise> p{
      {"CapInh", {none, none, none, none}},
      {"CapPrm", {none, none, none, none}},
      {"CapEff", {none, none, none, none}},
      {"CapAmb", {none, none, none, none}},
      // An unprivileged process cannot empty its bounding set; no_new_privs
      // keeps it from gaining anything in it.
      {"CapBnd", {none, none, none, nullptr}},
      {"NoNewPrivs", {"1", "1", "1", "1"}},
      {"Seccomp", {"2", "2", "0", "0"}},
      {"groups", {"", "", "", ""}},
      {"fds", {"0 1 2", "0 1 2", "0 1 2", "0 1 2"}},
      {"key", {"none", "none", "none", "none"}},
      {"become-root", {"no", "no", "no", "no"}},
  };
  auto path = [&](const std::string& name, const char* root_box, const char* user_box,
                  const char* root_off, const char* user_off) {
    p.push_back({"path " + name, {root_box, user_box, root_off, user_off}});
  };
  path("/etc/shadow", "file r=0 w=0", "file r=0 w=0", "file r=0 w=0", "file r=0 w=0");
  // Without the box nothing is hidden; as root the run's own uid still
  // keeps it from the checking user's files.
  path(t.at("set/001.out"), "none", "none", "file r=1 w=0", "file r=1 w=1");
  path(t.at("private/secret"), "none", "none", "none", "file r=1 w=1");
  path(t.at("bin/report.json"), "other", "other", "file", "file");
  path(t.at("bin/mxcalc"), "other", "other", "file", "file");
  path(t.at("tmpdir"), "none", "none", "dir", "dir");
  path(t.marker, "none", "none", "file", "file");
  path("/proc/sys/fs/pipe-max-size", "file r=1 w=0", "file r=1 w=0", "file r=1 w=0",
       "file r=1 w=0");
  path(".", "dir r=1 w=1", "dir r=1 w=1", "dir r=1 w=1", "dir r=1 w=1");
  path(t.at("bin/helper.txt"), "file r=1", "file r=1", "file r=1", "file r=1");
  path("/root", "none", "none", "dir r=0", "dir r=0");
  path(t.at("allowed/module.txt"), "file r=1 w=0", "file r=1 w=0", "file r=1", "file r=1");
  path(t.at("not-allowed.txt"), "none", "none", "file r=1", "file r=1");
  return p;
}

TEST_P(SelfReport, IsWhatTheCheckPromises) {
  std::string text = report();
  std::map<std::string, std::string> facts;
  std::istringstream lines(text);
  std::vector<std::string> env;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("env ", 0) == 0) env.push_back(line.substr(4));
    size_t blank = line.rfind("path ", 0) == 0 ? line.find(' ', 5) : line.find(' ');
    if (blank == std::string::npos) blank = line.size();
    facts[line.substr(0, blank)] = blank < line.size() ? line.substr(blank + 1) : "";
  }
  ASSERT_TRUE(facts.count("become-root")) << text;
  size_t column = (GetParam().other_user ? 1 : 0) + (GetParam().boxed ? 0 : 2);
  for (const promise& p : promises(*this)) {
    const char* want = p.want[column];
    if (want == nullptr) continue;
    SCOPED_TRACE(p.fact);
    ASSERT_TRUE(facts.count(p.fact)) << text;
    EXPECT_EQ(facts[p.fact].rfind(want, 0), 0u) << "got " << facts[p.fact] << "\n" << text;
  }
  // The run's own identity: a slot's uid as root, the user's own otherwise.
  std::istringstream uid(facts["uid"]), gid(facts["gid"]);
  uid_t ruid = 0, euid = 0, suid = 0, rgid = 0, egid = 0, sgid = 0;
  uid >> ruid >> euid >> suid;
  gid >> rgid >> egid >> sgid;
  if (GetParam().other_user) {
    EXPECT_EQ(ruid, test_user) << text;
  } else {
    EXPECT_GE(ruid, uid_t{1} << 28) << text;
    // Its process limit holds: the program itself is one of the 16.
    EXPECT_LE(std::stoi(facts["forks"]), 15) << text;
  }
  for (uid_t id : {euid, suid, rgid, egid, sgid}) EXPECT_EQ(id, ruid) << text;
  if (GetParam().boxed) {
    EXPECT_EQ(env, (std::vector<std::string>{"PATH", "HOME", "LANG"})) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(Identity, SelfReport,
                         ::testing::Values(mode{false, true}, mode{true, true}, mode{false, false},
                                           mode{true, false}),
                         mode_name);

}  // namespace
