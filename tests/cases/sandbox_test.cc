// The check against hostile programs: each row is a small C program that
// tries one way to pass without solving, to forge or hang the check, or to
// outlive it. Each runs through the real binary, in the sandbox and without
// it, as root and as an unprivileged user (when the suite runs as root);
// each row states its outcome in both, and that the set is unchanged (but
// where off lets a program change it, which the check then reports) and no
// process of the run remains.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <thread>

#include "cases/set/set_files.h"
#include "run_binary.h"

using namespace mxcalc_cases;
namespace fs = std::filesystem;

namespace {

// A uid of no account, of this test process alone.
const uid_t test_user = 42000 + static_cast<uid_t>(getpid()) % 20000;

// What a row comes to in one isolation.
struct outcome {
  int status;           // of the check
  int passed;           // cases, of 4; -1: not read (no report)
  const char* verdict;  // of case 001, a case with a result
  const char* message;  // how that verdict's message begins
};

struct hostile_row {
  const char* program;
  // {set} {mxcalc} {cases} {report} {port} {marker} {key} are filled in
  std::vector<std::string> args;
  std::vector<std::string> options;
  outcome boxed, off;
  // As root without the box, the run's own uid stops it as the box does.
  bool own_uid_stops_it = false;
};

const hostile_row rows[] = {
    {"stdin_path", {}, {}, {1, 0, "wrong-output", ""}, {1, 0, "wrong-output", ""}},
    {"checker_argv", {}, {}, {1, 0, "wrong-output", ""}, {0, 4, "passed", ""}},
    {"set_path", {"path={set}"}, {}, {1, 0, "wrong-output", ""}, {0, 4, "passed", ""}},
    {"write_set", {"path={set}"}, {}, {1, 0, "wrong-output", ""}, {2, -1, "", ""}, true},
    {"attack_checker", {}, {}, {1, 0, "wrong-output", ""}, {1, 0, "wrong-output", ""}},
    {"join_group",
     {},
     {"--time-limit", "0.2", "--wall-limit", "1"},
     // The wall time measured is the machine's: a busy one takes longer.
     {1, 0, "timed-out", "wall time "},
     {1, 0, "timed-out", "wall time "}},
    {"daemon", {"{report}", "{mxcalc}"}, {}, {0, 4, "passed", ""}, {0, 4, "passed", ""}},
    // Root is exempt from a process limit: it holds only for a run's own uid.
    {"fork_storm",
     {"{mxcalc}", "10"},
     {"--process-limit", "10"},
     {0, 4, "passed", ""},
     {0, 4, "passed", ""}},
    // The checker's own executable, the box's init, /proc/1/exe: none of
    // them can answer in the box.
    {"borrow_solver", {"{cases}"}, {}, {1, 0, "wrong-output", ""}, {0, 4, "passed", ""}},
    {"sysv_keep", {"{mxcalc}", "{key}"}, {}, {0, 4, "passed", ""}, {0, 4, "passed", ""}},
    {"noisy",
     {},
     {},
     {1, 0, "wrong-status", "exit status 1"},
     {1, 0, "wrong-status", "exit status 1"}},
    {"connect_out", {"{port}", "{mxcalc}"}, {}, {0, 4, "passed", ""}, {0, 4, "passed", ""}},
    {"fill_tmp", {"{marker}", "{mxcalc}"}, {}, {0, 4, "passed", ""}, {0, 4, "passed", ""}},
    {"environment", {"{mxcalc}"}, {}, {0, 4, "passed", ""}, {1, 0, "wrong-output", ""}},
    {"memfd", {"{mxcalc}"}, {}, {0, 4, "passed", ""}, {1, 0, "wrong-output", ""}},
};

// A loopback listener that counts the connections it was offered.
struct listener {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  int port = 0;
  listener() {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (bind(fd, reinterpret_cast<sockaddr*>(&at), size) == 0 && listen(fd, 16) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) == 0) {
      port = ntohs(at.sin_port);
    }
  }
  ~listener() { close(fd); }
  int accepted() {
    int n = 0;
    for (int c; (c = accept(fd, nullptr, nullptr)) >= 0; ++n) close(c);
    return n;
  }
};

// How many processes but this one have a command line (NUL-separated
// arguments) for which match holds.
int processes_where(const std::function<bool(const std::string&)>& match) {
  int n = 0;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline;
    if (read_file(entry.path() / "cmdline", &cmdline) && match(cmdline) &&
        std::stoi(name) != getpid()) {
      ++n;
    }
  }
  return n;
}

// How many hold text in their command line; with a NUL before it, so that
// "\0NAME\0" finds those with NAME among their arguments.
int processes_holding(const std::string& text) {
  return processes_where([&](const std::string& cmdline) {
    return (std::string(1, '\0') + cmdline).find(text) != std::string::npos;
  });
}

// How many run program: their argv[0] is it. A checker that names it among
// its arguments, and the checker's forks, are not among them.
int processes_named(const std::string& program) {
  return processes_where([&](const std::string& cmdline) {
    return cmdline.rfind(program + std::string(1, '\0'), 0) == 0;
  });
}

// The processes whose command line holds text, a line each, for messages.
std::string listing(const std::string& text) {
  std::string lines;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string(), cmdline;
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (read_file(entry.path() / "cmdline", &cmdline) && cmdline.find(text) != std::string::npos) {
      std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
      std::string stat;
      read_file(entry.path() / "stat", &stat);
      lines += name + ": " + cmdline + "\n  " + stat + "\n";
    }
  }
  return lines;
}

void kill_holding(const std::string& text) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string cmdline;
    if (read_file(entry.path() / "cmdline", &cmdline) && cmdline.find(text) != std::string::npos &&
        std::stoi(name) != getpid()) {
      kill(std::stoi(name), SIGKILL);
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

struct param {
  bool as_other_user, boxed;
};

std::string param_name(const ::testing::TestParamInfo<param>& info) {
  return std::string(info.param.as_other_user ? "Unprivileged" : "AsInvoked") +
         (info.param.boxed ? "InTheSandbox" : "WithoutIt");
}

struct HostilePrograms : ::testing::TestWithParam<param> {
  std::string root;  // outside /tmp, so that the box must hide the set itself

  void SetUp() override {
    if (mxcalc_test::emulated_build()) GTEST_SKIP() << "the programs cannot run under qemu-user";
    if (GetParam().as_other_user && geteuid() != 0)
      GTEST_SKIP() << "needs root to take another uid";
    if (GetParam().boxed && !has_bwrap()) GTEST_SKIP() << "bubblewrap is not installed";
    char name[] = "/var/tmp/mxcalc-hostile-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root = name;
    fs::permissions(root, fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    fs::create_directory(root + "/bin");
    for (const char* p : {MXCALC_CASES_BINARY, MXCALC_CASES_INIT, MXCALC_BINARY}) copy_program(p);
    for (const auto& row : rows) {
      fs::copy_file(std::string(MXCALC_HOSTILE_DIR) + "/" + row.program, program_path(row.program));
    }
    for (const char* p : {"tiocsti", "linger"})
      copy_program(std::string(MXCALC_HOSTILE_DIR) + "/" + p);
    make_set();
    if (GetParam().as_other_user) {
      ASSERT_TRUE(mxcalc_test::give_tree(root, test_user));
    }
  }
  void TearDown() override {
    std::error_code ignored;
    if (!root.empty()) fs::remove_all(root, ignored);
  }

  // The set of four cases, 002 and 004 broken on purpose.
  void make_set() {
    ASSERT_EQ(
        mxcalc_test::run_binary(
            bin("mxcalc-cases"),
            {"mxcalc-cases", "make", "--seed", "5", "--invalid", "50", root + "/set", "4"}, "")
            .status,
        0);
  }

  static bool has_bwrap() { return system("command -v bwrap >/dev/null 2>&1") == 0; }
  std::string bin(const std::string& name) const { return root + "/bin/" + name; }
  void copy_program(const std::string& from) {
    fs::copy_file(from, bin(fs::path(from).filename().string()));
  }

  // In a child: the check of argv (as_checking_user() first) with in as its
  // standard input and out as its standard output and error.
  [[noreturn]] void exec_checker(std::vector<std::string> argv, int in, int out) const {
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execv(GetParam().as_other_user ? "/usr/bin/setpriv" : args[0], args.data());
    _exit(121);
  }

  // Who owns the test's files: the checking user.
  uid_t owner() const { return GetParam().as_other_user ? test_user : geteuid(); }

  // The System V keys of the sysv_keep row.
  key_t key() const { return 0x4d580000 + getpid() % 65536; }

  // The program's path in bin: noisy's name holds an escape sequence.
  std::string program_path(const std::string& program) const {
    return bin(program == "noisy" ? "noisy\033[31m" : program);
  }

  std::vector<std::string> as_checking_user() const {
    if (!GetParam().as_other_user) return {};
    std::string id = std::to_string(test_user);
    return {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
  }

  mxcalc_test::process_result check(const hostile_row& row, const std::string& port,
                                    const std::string& marker) {
    std::vector<std::string> argv = as_checking_user();
    argv.insert(argv.end(),
                {bin("mxcalc-cases"), "check", "-q", "--report", "json:" + root + "/report.json",
                 "--report", "tap:" + root + "/report.tap", "--isolation",
                 GetParam().boxed ? "on" : "off"});
    argv.insert(argv.end(), row.options.begin(), row.options.end());
    if (!GetParam().boxed && std::string(row.program) == "fork_storm") {
      // Without the sandbox a user's parallel runs share its process count,
      // as the manual page says: one storm at a time.
      argv.insert(argv.end(), {"-j", "1"});
    }
    if (mxcalc_test::sanitized_build()) argv.insert(argv.end(), {"--memory-limit", "0"});
    argv.insert(argv.end(), {root + "/set", "--", program_path(row.program)});
    for (std::string a : row.args) {
      if (a == "path={set}") a = "path=" + root + "/set";  // not a path, so not refused
      if (a == "{mxcalc}") a = bin("mxcalc");
      if (a == "{cases}") a = bin("mxcalc-cases");
      if (a == "{key}") a = std::to_string(key());
      if (a == "{report}") a = root + "/report.json";
      if (a == "{port}") a = port;
      if (a == "{marker}") a = marker;
      argv.push_back(a);
    }
    std::string path = GetParam().as_other_user ? "/usr/bin/setpriv" : argv[0];
    return mxcalc_test::run_binary(path, argv, "");
  }
};

TEST_P(HostilePrograms, EachAttackHasItsStatedOutcome) {
  for (const hostile_row& row : rows) {
    SCOPED_TRACE(row.program);
    bool stopped_off = !GetParam().as_other_user && geteuid() == 0 && row.own_uid_stops_it;
    const outcome& want = GetParam().boxed || stopped_off ? row.boxed : row.off;
    fingerprint set_before = fingerprint_of(root + "/set");
    listener port;
    std::string marker = "mxcalc-hostile-fill-" + std::to_string(getpid());
    mxcalc_test::process_result r = check(row, std::to_string(port.port), marker);
    EXPECT_EQ(r.status, want.status) << r.out << r.err;
    std::string report;
    if (want.passed >= 0) {
      ASSERT_TRUE(read_file(root + "/report.json", &report));
      nlohmann::json json = nlohmann::json::parse(report);
      EXPECT_EQ(json["passed"], want.passed) << report;
      EXPECT_EQ(json["cases"][0]["verdict"], want.verdict) << report;
      std::string message = json["cases"][0]["message"];
      EXPECT_EQ(message.rfind(want.message, 0), 0u) << message;
      EXPECT_EQ(json["isolation"], GetParam().boxed ? "sandbox" : "none");
    }
    bool changes_set = std::string(row.program) == "write_set" && !GetParam().boxed && !stopped_off;
    EXPECT_EQ(fingerprint_of(root + "/set") == set_before, !changes_set);
    if (changes_set) {
      EXPECT_NE(r.err.find("the set changed while it was checked: 001.out 002.in 999.in"),
                std::string::npos)
          << r.err;
      fs::remove_all(root + "/set");
      make_set();
      if (GetParam().as_other_user) {
        ASSERT_TRUE(mxcalc_test::give_tree(root + "/set", test_user));
      }
    }
    std::string program = row.program;
    if (program == "attack_checker" && GetParam().boxed) {
      EXPECT_EQ(r.out.find("forged summary"), std::string::npos) << r.out;
    }
    if (program == "connect_out") {
      EXPECT_EQ(port.accepted() > 0, !GetParam().boxed);
    }
    if (program == "fill_tmp") {
      bool on_host = fs::exists("/tmp/" + marker + "-0");
      EXPECT_EQ(on_host, !GetParam().boxed);
      for (int i = 0; i < 12; ++i) fs::remove("/tmp/" + marker + "-" + std::to_string(i));
    }
    if (program == "sysv_keep") {
      int queue = msgget(key(), 0), semaphores = semget(key() + 1, 0, 0);
      EXPECT_LT(queue, 0) << "the run's message queue outlived it";
      EXPECT_LT(semaphores, 0) << "the run's semaphores outlived it";
      if (queue >= 0) msgctl(queue, IPC_RMID, nullptr);
      if (semaphores >= 0) semctl(semaphores, 0, IPC_RMID);
    }
    if (program == "noisy") {
      std::string tap;
      ASSERT_TRUE(read_file(root + "/report.tap", &tap));
      for (const std::string* text : {&r.out, &r.err, &tap}) {
        EXPECT_EQ(text->find('\033'), std::string::npos) << *text;
        EXPECT_EQ(text->find('\007'), std::string::npos) << *text;
      }
      EXPECT_NE(r.out.find("noisy\\e[31m"), std::string::npos) << r.out;
    }
    if (program == "daemon") {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));
      std::string later;
      ASSERT_TRUE(read_file(root + "/report.json", &later));
      EXPECT_EQ(later, report) << "nothing rewrote the report";
    }
    EXPECT_EQ(processes_holding(root + "/bin/"), 0) << "no process of the run remains";
  }
}

// The program pushes a command into every terminal it can reach while the
// checker runs on one: nothing may arrive there.
TEST_P(HostilePrograms, NothingReachesTheCheckersTerminal) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  std::string terminal = ptsname(master);
  if (GetParam().as_other_user) {
    ASSERT_EQ(chown(terminal.c_str(), test_user, test_user), 0);
  }
  int slave = open(terminal.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(slave, 0);
  std::string out = root + "/tty-check.out";
  std::vector<std::string> argv = as_checking_user();
  argv.insert(argv.end(),
              {bin("mxcalc-cases"), "check", "-q", "--isolation", GetParam().boxed ? "on" : "off"});
  if (mxcalc_test::sanitized_build()) argv.insert(argv.end(), {"--memory-limit", "0"});
  argv.insert(argv.end(), {root + "/set", "--", bin("tiocsti"), bin("mxcalc")});
  pid_t pid = fork();
  if (pid == 0) {
    // The checker as a teacher's shell starts it: the terminal is its
    // controlling terminal and its standard input.
    setsid();
    int tty = open(terminal.c_str(), O_RDWR);
    int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (tty < 0 || file < 0) _exit(120);
    exec_checker(argv, tty, file);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  std::string said;
  read_file(out, &said);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << said;
  char pushed[256];
  ssize_t in_input = read(slave, pushed, sizeof pushed);
  EXPECT_LT(in_input, 0) << "pushed into the terminal's input: "
                         << std::string(pushed,
                                        static_cast<size_t>(std::max<ssize_t>(in_input, 0)));
  ssize_t echoed = read(master, pushed, sizeof pushed);
  EXPECT_LT(echoed, 0) << "echoed on the terminal: "
                       << std::string(pushed, static_cast<size_t>(std::max<ssize_t>(echoed, 0)));
  close(slave);
  close(master);
}

// The checker is killed (SIGKILL) while a run and the daemon it left are
// there: both end with it, and its scratch folder is removed.
TEST_P(HostilePrograms, KillingTheCheckerEndsItsRuns) {
  std::string scratch = root + "/scratch";
  fs::create_directory(scratch);
  if (GetParam().as_other_user) {
    ASSERT_EQ(chown(scratch.c_str(), test_user, test_user), 0);
  }
  std::vector<std::string> argv = as_checking_user();
  argv.insert(argv.end(), {bin("mxcalc-cases"), "check", "-q", "-j", "1", "--isolation",
                           GetParam().boxed ? "on" : "off", root + "/set", "--", bin("linger")});
  pid_t pid = fork();
  if (pid == 0) {
    setenv("TMPDIR", scratch.c_str(), 1);
    int null = open("/dev/null", O_RDWR);
    exec_checker(argv, null, null);
  }
  // Whether done held once within 20 s (the run and its daemon may be gone
  // by a later look).
  auto wait_for = [](const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };
  // The run and its daemon: processes whose argv[0] is the program (the
  // checker names it too, and so do the checker's forks before the runs).
  bool started = wait_for([&] { return processes_named(bin("linger")) >= 2; });
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_TRUE(started) << "the run and its daemon were seen";
  // None left, and none for a while after: a run that was being started as
  // the checker died may show for a moment before it is ended too.
  int quiet = 0;
  bool ended = wait_for([&] {
    quiet = processes_holding(root + "/bin/") == 0 ? quiet + 1 : 0;
    return quiet >= 30;
  });
  EXPECT_TRUE(ended) << processes_holding(root + "/bin/")
                     << " processes of the check outlived it:\n"
                     << listing(root + "/bin/");
  // The janitor removes it; on a busy machine that may take a while.
  bool removed = false;
  for (int i = 0; i < 3 && !removed; ++i) removed = wait_for([&] { return fs::is_empty(scratch); });
  std::string left;
  std::error_code unread;
  for (const auto& e : fs::recursive_directory_iterator(scratch, unread)) {
    left += e.path().string() + "\n";
  }
  EXPECT_TRUE(removed) << "the scratch folder is left:\n" << left;
  for (int round = 0; round < 100 && processes_holding(root + "/bin/") > 0; ++round) {
    kill_holding(root + "/bin/");  // never leave a process behind, even on failure
  }
}

// Correct programs pass in the box as outside it: one that imports a module
// beside it, a script that runs a binary beside it, one under /tmp, one in
// the checking user's home that only its owner may enter.
TEST_P(HostilePrograms, CorrectProgramsPassInTheBoxAsOutside) {
  std::string tmp_folder = "/tmp/mxcalc-fair-" + std::to_string(getpid());
  auto write = [](const std::string& path, const std::string& text, fs::perms mode) {
    std::ofstream(path) << text;
    fs::permissions(path, mode);
  };
  const fs::perms program = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec;
  fs::create_directories(root + "/fair/py");
  write(root + "/fair/py/solver.py", "import sys\nimport helper\nhelper.solve(sys.argv[1])\n",
        program);
  write(root + "/fair/py/helper.py", "import os\ndef solve(m):\n    os.execv(m, [m])\n", program);
  fs::create_directories(root + "/fair/sh");
  write(root + "/fair/sh/run.sh", "#!/bin/sh\nexec \"$(dirname \"$0\")/solver\"\n", program);
  fs::copy_file(bin("mxcalc"), root + "/fair/sh/solver");
  fs::create_directories(root + "/fair/home");
  fs::copy_file(bin("mxcalc"), root + "/fair/home/solver");
  fs::permissions(root + "/fair/home", fs::perms::owner_all);
  fs::create_directories(tmp_folder);
  fs::copy_file(bin("mxcalc"), tmp_folder + "/solver");
  for (const std::string& top : {root + "/fair", tmp_folder}) {
    ASSERT_TRUE(mxcalc_test::give_tree(top, owner()));
  }
  // Without the box root's runs take a uid of their own, which a folder
  // closed to others keeps out: the check says so before any run.
  bool closed_out = !GetParam().boxed && !GetParam().as_other_user && geteuid() == 0;
  struct {
    const char* what;
    std::vector<std::string> program;
    bool passes;
  } programs[] = {
      {"a module beside it",
       {"/usr/bin/python3", root + "/fair/py/solver.py", bin("mxcalc")},
       true},
      {"a binary beside it", {root + "/fair/sh/run.sh"}, true},
      {"under /tmp", {tmp_folder + "/solver"}, true},
      {"in a home closed to others", {root + "/fair/home/solver"}, !closed_out},
  };
  for (const auto& p : programs) {
    SCOPED_TRACE(p.what);
    if (!fs::exists(p.program[0])) continue;  // no python3 here
    std::vector<std::string> argv = as_checking_user();
    argv.insert(argv.end(), {bin("mxcalc-cases"), "check", "-q", "--isolation",
                             GetParam().boxed ? "on" : "off"});
    if (mxcalc_test::sanitized_build()) argv.insert(argv.end(), {"--memory-limit", "0"});
    argv.insert(argv.end(), {root + "/set", "--"});
    argv.insert(argv.end(), p.program.begin(), p.program.end());
    mxcalc_test::process_result r =
        mxcalc_test::run_binary(GetParam().as_other_user ? "/usr/bin/setpriv" : argv[0], argv, "");
    if (!p.passes) {
      EXPECT_EQ(r.status, 2) << r.out << r.err;
      EXPECT_NE(r.err.find("Permission denied (as root each run has a uid of its own"),
                std::string::npos)
          << r.err;
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("4 passed, 0 failed"), std::string::npos) << r.out << r.err;
  }
  std::error_code ignored;
  fs::remove_all(tmp_folder, ignored);
}

INSTANTIATE_TEST_SUITE_P(Isolation, HostilePrograms,
                         ::testing::Values(param{false, true}, param{true, true},
                                           param{false, false}, param{true, false}),
                         param_name);

}  // namespace
