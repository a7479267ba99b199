// mxcalc-cases: sets made from a seed, references, and a check that judges a
// program's runs. In-process for the set and the verdicts; through the real
// binary, with fake solvers, for the check.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "cases/check/verdict.h"
#include "cases/cli/commands.h"
#include "cases/mistake_rows.h"
#include "cases/model/solver_model.h"
#include "cases/set/case_set.h"
#include "cases/set/set_files.h"
#include "run_binary.h"

using namespace mxcalc_cases;
namespace fs = std::filesystem;

namespace {

// ---- through the binary -------------------------------------------------

std::string tool() {
  return MXCALC_CASES_BINARY;
}
std::string fake() {
  return MXCALC_FAKE_SOLVER;
}

mxcalc_test::process_result run_tool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"mxcalc-cases"};
  argv.insert(argv.end(), args.begin(), args.end());
  mxcalc_test::process_result r = mxcalc_test::run_binary(tool(), argv, "");
  return {r.status, r.out, r.err};
}

// A file that cannot be read fails the test but does not end it. A caller that then parses an
// empty text as JSON is stopped by the parser's exception.
std::string slurp(const fs::path& p) {
  std::string text;
  EXPECT_TRUE(read_file(p, &text)) << p;
  return text;
}

struct CheckTool : ::testing::Test {
  mxcalc_test::temp_dir tmp;
  std::string set = tmp.path + "/set";
  void SetUp() override {
    // The tool's programs are foreign binaries there, and nothing runs them.
    if (mxcalc_test::emulated_build())
      GTEST_SKIP() << "the checked programs cannot run under qemu-user";
    ASSERT_EQ(run_tool({"make", "--seed", "5", "--invalid", "50", set, "4"}).status, 0);
  }
  // The verdict of each case, from the JSON report.
  std::vector<std::string> verdicts(const std::vector<std::string>& options,
                                    std::vector<std::string> program,
                                    mxcalc_test::process_result* run = nullptr) {
    std::vector<std::string> args{"check", "--report", "json:" + tmp.path + "/r.json"};
    args.insert(args.end(), options.begin(), options.end());
    if (mxcalc_test::sanitized_build() &&
        std::find(options.begin(), options.end(), "--memory-limit") == options.end()) {
      // The sanitizers' shadow memory needs more address space than any limit.
      args.insert(args.end(), {"--memory-limit", "0"});
    }
    args.push_back(set);
    args.push_back("--");
    args.insert(args.end(), program.begin(), program.end());
    mxcalc_test::process_result r = run_tool(args);
    if (run != nullptr) *run = r;
    std::vector<std::string> names;
    nlohmann::json report = nlohmann::json::parse(slurp(tmp.path + "/r.json"));
    for (const auto& c : report["cases"]) names.push_back(c["verdict"]);
    messages.clear();
    for (const auto& c : report["cases"]) messages.push_back(c["message"]);
    return names;
  }
  std::vector<std::string> messages;
};

TEST_F(CheckTool, MxcalcItselfPassesEveryCase) {
  mxcalc_test::process_result r;
  EXPECT_EQ(verdicts({}, {mxcalc_test::binary_path()}, &r),
            (std::vector<std::string>{"passed", "passed", "passed", "passed"}));
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("4 passed, 0 failed"), std::string::npos) << r.out;
}

TEST_F(CheckTool, EachMisbehaviourGetsItsVerdictAndWhatAStudentNeeds) {
  struct {
    const char* mode;
    std::vector<std::string> options;
    const char* verdict;      // for the cases with a result (002 and 004 are broken)
    const char* message;      // how it begins
    const char* stderr_tail;  // the last line the failure shows, or "" for none
    // What it says of the limit; the times measured before it are the
    // machine's, which a loaded machine makes longer.
    const char* limit = "";
  } cases[] = {
      {"wrong-element", {}, "wrong-output", "standard output: row 1, column 1: expected", ""},
      {"crash", {}, "crashed", "killed by SIGSEGV", ""},
      {"traceback",
       {},
       "wrong-status",
       "exit status 1, expected 0",
       "ZeroDivisionError: integer division or modulo by zero\n"},
      {"ignore-term",
       {"--time-limit", "0.2"},
       "timed-out",
       "wall time ",
       "",
       " s reached the 0.6 s limit (CPU 0."},
      // Only CPU time can end it: on a busy machine a spin gets a share of a
      // processor, and three times its CPU limit of wall time can run out.
      {"spin",
       {"--time-limit", "0.3", "--wall-limit", "60"},
       "timed-out",
       "CPU time ",
       "",
       " s reached the 0.3 s limit"},
      {"sleep",
       {"--time-limit", "5", "--wall-limit", "0.5"},
       "timed-out",
       "wall time ",
       "",
       // The CPU time a sleeping program used: below 1 s on any machine.
       " s reached the 0.5 s limit (CPU 0."},
      // No load can keep the children's CPU time from the limit in 60 s.
      {"orphan-spin",
       {"--time-limit", "1", "--wall-limit", "60"},
       "timed-out",
       "CPU time ",
       "",
       " s reached the 1 s limit"},
      {"flood", {}, "output-limit", "wrote more than the output limit of 16777216 bytes", ""},
      {"allocate", {"--memory-limit", "256"}, "memory-limit", "peak 2", ""},
      // Stopped at the limit before any allocation fails: by the kernel
      // in a cgroup, else by the init's sum of the tree's memory.
      {"allocate-exit", {"--memory-limit", "256"}, "memory-limit", "peak 2", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    mxcalc_test::process_result r;
    std::vector<std::string> program{fake(), c.mode, mxcalc_test::binary_path()};
    auto got = verdicts(c.options, program, &r);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0], c.verdict);
    EXPECT_EQ(messages[0].rfind(c.message, 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find(c.limit), std::string::npos) << messages[0];
    if (c.verdict == std::string("timed-out") && c.message[0] == 'w') {
      EXPECT_NE(messages[0].find(" s): the machine may be busy"), std::string::npos);
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("failed: --cases 1"), std::string::npos) << r.out;
    nlohmann::json first = nlohmann::json::parse(slurp(tmp.path + "/r.json"))["cases"][0];
    std::string tail = first["stderr_tail"];
    EXPECT_EQ(tail.size() >= std::strlen(c.stderr_tail) &&
                  tail.compare(tail.size() - std::strlen(c.stderr_tail), std::string::npos,
                               c.stderr_tail) == 0,
              true)
        << tail;
    EXPECT_LE(std::count(tail.begin(), tail.end(), '\n'), 5) << "a few lines";
    std::string rerun =
        fake() + " " + c.mode + " " + mxcalc_test::binary_path() + " < " + set + "/001.in";
    EXPECT_EQ(first["reproduce"], rerun);
    EXPECT_NE(r.out.find("    run by hand: " + rerun + "\n"), std::string::npos) << r.out;
    // The check line, run as it is printed, judges the case alike, with
    // the limits it was given.
    std::string recheck = first["recheck"];
    EXPECT_NE(r.out.find("    check again: " + recheck + "\n"), std::string::npos) << r.out;
    if (mxcalc_test::sanitized_build()) continue;  // the line has no --memory-limit 0
    // This tool by its path: one on the search path would be hidden from
    // the fake, as every solver is, and so would the mxcalc beside it.
    ASSERT_EQ(recheck.rfind("mxcalc-cases check ", 0), 0u) << recheck;
    mxcalc_test::process_result again = mxcalc_test::run_binary(
        "/bin/sh", {"sh", "-c", "exec \"$0\" " + recheck.substr(13), tool()}, "");
    EXPECT_EQ(again.status, 1) << recheck << again.err;
    EXPECT_NE(again.out.find("001 " + std::string(c.verdict) + ": "), std::string::npos)
        << recheck << again.out;
  }
}

TEST_F(CheckTool, LinesComeInCaseOrderWithTheSummaryAndScoreLast) {
  mxcalc_test::process_result r;
  verdicts({"-v"}, {fake(), "wrong-element", mxcalc_test::binary_path()}, &r);
  std::vector<std::string> lines;
  for (size_t at = 0; at < r.out.size();) {
    size_t end = r.out.find('\n', at);
    lines.push_back(r.out.substr(at, end - at));
    at = end + 1;
  }
  std::vector<std::string> names;
  for (const auto& line : lines) {
    if (line.size() > 4 && line[0] == '0') names.push_back(line.substr(0, 3));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"001", "002", "003", "004"})) << r.out;
  EXPECT_NE(r.out.find("(CPU "), std::string::npos) << "-v gives each case's CPU time";
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2].rfind(
                "summary: 2 passed, 2 failed (2 wrong-output), score 50 %, CPU ", 0),
            0u)
      << lines[lines.size() - 2];
  EXPECT_EQ(lines.back(), "2 passed, 2 failed");
  nlohmann::json report = nlohmann::json::parse(slurp(tmp.path + "/r.json"));
  EXPECT_EQ(report["score"], 50);
  EXPECT_EQ(report["verdicts"]["wrong-output"], 2);
  EXPECT_EQ(report["cases"][0].count("breakage"), 0u);
  EXPECT_NE(report["cases"][1]["breakage"], "") << "002 is broken on purpose";
  verdicts({}, {fake(), "crash"}, &r);
  EXPECT_NE(r.out.find("002 crashed: killed by SIGSEGV\n    broken on purpose: "),
            std::string::npos)
      << r.out;
}

TEST_F(CheckTool, ASubsetRunsByNumberOrByTheFailuresOfAReport) {
  mxcalc_test::process_result subset;
  EXPECT_EQ(verdicts({"--cases", "2-3"}, {fake(), "crash"}, &subset).size(), 2u);
  std::vector<std::string> names;
  nlohmann::json report = nlohmann::json::parse(slurp(tmp.path + "/r.json"));
  for (const auto& c : report["cases"]) names.push_back(c["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"002", "003"}));
  // A subset says so, and what its score is of.
  EXPECT_EQ(report["cases_run"], 2);
  EXPECT_EQ(report["cases_in_set"], 4);
  EXPECT_EQ(report["subset"], true);
  EXPECT_NE(subset.out.find("subset: 2 of 4 cases (--cases 2-3); the score is of these\n"
                            "failed: --cases 2,3\n"),
            std::string::npos)
      << subset.out;
  // The cases with a result fail (001, 003); then only those run again.
  verdicts({}, {fake(), "wrong-element", mxcalc_test::binary_path()});
  fs::copy_file(tmp.path + "/r.json", tmp.path + "/before.json");
  EXPECT_EQ(verdicts({"--failed-from", tmp.path + "/before.json"}, {mxcalc_test::binary_path()}),
            (std::vector<std::string>{"passed", "passed"}));
  // Read and written in one check, the report gives the whole set again.
  fs::copy_file(tmp.path + "/before.json", tmp.path + "/whole.json");
  mxcalc_test::process_result merged =
      run_tool({"check", "--failed-from", tmp.path + "/whole.json", "--report",
                "json:" + tmp.path + "/whole.json", set, "--", mxcalc_test::binary_path()});
  EXPECT_EQ(merged.status, 0) << merged.err;
  nlohmann::json whole = nlohmann::json::parse(slurp(tmp.path + "/whole.json"));
  EXPECT_EQ(whole["cases_run"], 4);
  EXPECT_EQ(whole["subset"], false);
  EXPECT_EQ(whole["passed"], 4) << "two passed before, two now";
  // A report of another set, or of this one before it changed, is refused.
  std::string other = tmp.path + "/other";
  ASSERT_EQ(run_tool({"make", "--seed", "6", other, "4"}).status, 0);
  mxcalc_test::process_result foreign_set =
      run_tool({"check", "--failed-from", tmp.path + "/before.json", other, "--", fake(), "crash"});
  EXPECT_EQ(foreign_set.status, 2);
  EXPECT_NE(foreign_set.err.find("a report of another set, or of " + other + " before it changed"),
            std::string::npos)
      << foreign_set.err;
  std::string out_file = set + "/001.out", kept = slurp(out_file);
  ASSERT_TRUE(write_file(out_file, kept + "\n"));
  mxcalc_test::process_result changed =
      run_tool({"check", "--failed-from", tmp.path + "/before.json", set, "--", fake(), "crash"});
  EXPECT_EQ(changed.status, 2);
  EXPECT_NE(changed.err.find(" before it changed: check the whole set again"), std::string::npos)
      << changed.err;
  ASSERT_TRUE(write_file(out_file, kept));
  // When none failed, there is nothing to run, and that is no error.
  mxcalc_test::process_result none =
      run_tool({"check", "--failed-from", tmp.path + "/r.json", set, "--", fake(), "crash"});
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "0 passed, 0 failed\n");
  // Reports that are not a check's, or cases of another shape: a reason, never an abort.
  const char* foreign[] = {"[]",
                           "{\"cases\": 3}",
                           "{\"cases\": [7]}",
                           "{\"cases\": [{\"name\": \"001\", \"verdict\": 1}]}",
                           "{\"cases\": [{\"name\": 1, \"verdict\": \"passed\"}]}",
                           "{\"cases\": [{\"name\": \"001\", \"verdict\": \"fine\"}]}",
                           "not json"};
  std::vector<std::vector<std::string>> bad_runs{{"--cases", "3-1"},
                                                 {"--cases", "x"},
                                                 {"--cases", "9"},
                                                 {"--failed-from", tmp.path + "/none.json"}};
  for (size_t i = 0; i < std::size(foreign); ++i) {
    std::string path = tmp.path + "/foreign-" + std::to_string(i) + ".json";
    ASSERT_TRUE(write_file(path, foreign[i]));
    bad_runs.push_back({"--failed-from", path});
  }
  // A number the set lacks is named, never skipped.
  for (const char* list : {"9", "2,9", "3-12"}) {
    mxcalc_test::process_result r =
        run_tool({"check", "--cases", list, set, "--", fake(), "crash"});
    EXPECT_EQ(r.status, 2) << list;
    EXPECT_NE(r.err.find(std::string("--cases names case ") + (list[0] == '3' ? "5" : "9") +
                         ", which " + set + " does not hold"),
              std::string::npos)
        << r.err;
  }
  for (const auto& bad : bad_runs) {
    std::vector<std::string> args{"check"};
    args.insert(args.end(), bad.begin(), bad.end());
    args.insert(args.end(), {set, "--", fake(), "crash"});
    mxcalc_test::process_result r = run_tool(args);
    EXPECT_EQ(r.status, 2) << bad[1] << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "") << "the reason is given";
  }
}

TEST_F(CheckTool, StopsAfterFailuresRepeatsRunsAndShowsWholeOutputs) {
  // One run at a time: the first case fails, and none starts after it.
  mxcalc_test::process_result stopped;
  EXPECT_EQ(verdicts({"-j", "1", "--max-failures", "1"}, {fake(), "crash"}, &stopped),
            (std::vector<std::string>{"crashed"}));
  EXPECT_EQ(stopped.status, 1);
  EXPECT_NE(stopped.out.find("stopped after 1 failure (--max-failures); 3 cases not run\n"),
            std::string::npos)
      << stopped.out;
  // A case whose runs disagree is flaky: the first run of all makes the
  // marker and answers right, every later one crashes.
  // As root the runs are of other uids: the marker's folder is open to all,
  // and the programs are copied where those uids reach them (the build may
  // lie in a folder closed to others).
  mxcalc_test::temp_dir open_dir;
  ASSERT_EQ(chmod(open_dir.path.c_str(), 0777), 0);
  std::string marker = open_dir.path + "/marker";
  std::string flip = open_dir.path + "/fake", solver = open_dir.path + "/mxcalc";
  fs::copy_file(fake(), flip);
  fs::copy_file(mxcalc_test::binary_path(), solver);
  mxcalc_test::process_result outside;
  EXPECT_EQ(verdicts({"-j", "1", "--repeat", "2", "--isolation", "off"},
                     {flip, "flip", marker, solver}, &outside),
            (std::vector<std::string>{"flaky", "crashed", "crashed", "crashed"}));
  // The summary says that the runs were not in the sandbox.
  EXPECT_NE(outside.out.find(" s, outside the sandbox"), std::string::npos) << outside.out;
  EXPECT_EQ(
      messages[0].rfind("the runs disagree (1 crashed, 1 passed); the first crashed: killed by "
                        "SIGSEGV",
                        0),
      0u)
      << messages[0];
  // The whole of both outputs, escaped, and the JSON report on standard
  // output with the lines for people on standard error.
  std::vector<std::string> args{"check", "--show-output", "--cases", "1", "--report", "json:-"};
  if (mxcalc_test::sanitized_build()) args.insert(args.end(), {"--memory-limit", "0"});
  args.insert(args.end(), {set, "--", fake(), "wrong-element", mxcalc_test::binary_path()});
  mxcalc_test::process_result shown = run_tool(args);
  EXPECT_EQ(shown.status, 1);
  nlohmann::json report = nlohmann::json::parse(shown.out, nullptr, false);
  ASSERT_TRUE(report.is_object()) << shown.out;
  const auto& first = report["cases"][0];
  std::string expected = slurp(set + "/001.out");
  EXPECT_EQ(first["expected_output"], expected.substr(0, expected.size() - 1) + "\\n");
  EXPECT_NE(first["got_output"], first["expected_output"]);
  EXPECT_NE(shown.err.find("    expected standard output:\n    | ["), std::string::npos)
      << shown.err;
}

TEST_F(CheckTool, VerdictsAreFairToCorrectPrograms) {
  // The 200 MB table fits under the limit of 256, but a sanitized mxcalc started by the fake would
  // not, and verdicts() does not lift a limit that is given.
  if (!mxcalc_test::sanitized_build()) {
    // A correct solver that holds much memory passes every case, those whose
    // reference is the error status too.
    EXPECT_EQ(
        verdicts({"--memory-limit", "256"}, {fake(), "big-table", mxcalc_test::binary_path()}),
        (std::vector<std::string>{"passed", "passed", "passed", "passed"}));
  }
  // The output limit holds exactly that many bytes.
  EXPECT_EQ(verdicts({"--output-limit", "1"}, {fake(), "print-bytes", "1048576"})[0],
            "wrong-output");
  // A limit of 1 is 1048576 bytes. At that size the content decides the verdict; one byte more and
  // the limit does.
  EXPECT_EQ(verdicts({"--output-limit", "1"}, {fake(), "print-bytes", "1048577"})[0],
            "output-limit");
  // The default parallelism is what this process may run on.
  mxcalc_test::process_result r =
      mxcalc_test::run_binary("/usr/bin/taskset",
                              {"taskset", "-c", "0", tool(), "check", "--report",
                               "json:" + tmp.path + "/one.json", set, "--", fake(), "crash"},
                              "");
  // The tool is started through taskset, which allows it CPU 0 alone. Status 1 means that the
  // cases ran and failed, so the report exists before it is read.
  ASSERT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(nlohmann::json::parse(slurp(tmp.path + "/one.json"))["parallel"], 1);
}

// Without bubblewrap: on refuses; auto refuses as root (a root's runs never
// leave the box by surprise) and falls back, saying so, as another user.
TEST_F(CheckTool, WithoutBubblewrapAutoSaysSoAndOnRefuses) {
  std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  std::vector<std::string> as_user;
  std::string reports = tmp.path + "/reports";
  fs::create_directory(reports);
  if (geteuid() == 0) {
    uid_t user = 42000 + static_cast<uid_t>(getpid()) % 20000;
    fs::permissions(tmp.path,
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    ASSERT_EQ(chown(reports.c_str(), user, user), 0);
    std::string id = std::to_string(user);
    as_user = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
  }
  // The user runs copies: the build tree may be closed to it (a checkout in
  // a 0700 folder).
  std::string bin = tmp.path + "/bin";
  fs::create_directory(bin);
  for (const std::string& p : {tool(), std::string(MXCALC_CASES_INIT), fake()}) {
    fs::copy_file(p, bin + "/" + fs::path(p).filename().string());
  }
  std::string user_fake = bin + "/" + fs::path(fake()).filename().string();
  auto run_as = [&](const std::vector<std::string>& prefix, const std::vector<std::string>& args) {
    std::vector<std::string> argv = prefix;
    argv.push_back(bin + "/mxcalc-cases");
    argv.insert(argv.end(), args.begin(), args.end());
    mxcalc_test::process_result r = mxcalc_test::run_binary(argv[0], argv, "");
    return r;
  };
  setenv("PATH", (tmp.path + "/nothing-here").c_str(), 1);
  mxcalc_test::process_result on =
      run_tool({"check", "--isolation", "on", set, "--", fake(), "crash"});
  std::vector<std::string> auto_args{
      "check", "--report", "json:" + reports + "/r.json", set, "--", user_fake, "crash"};
  mxcalc_test::process_result as_invoked = run_tool({"check", set, "--", fake(), "crash"});
  mxcalc_test::process_result autom = run_as(as_user, auto_args);
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(on.status, 2);
  EXPECT_EQ(on.out, "");
  EXPECT_NE(on.err.find("no sandbox: bubblewrap (bwrap) is not installed"), std::string::npos)
      << on.err;
  if (geteuid() == 0) {
    EXPECT_EQ(as_invoked.status, 2);
    EXPECT_EQ(as_invoked.out, "");
    EXPECT_EQ(as_invoked.err,
              "mxcalc-cases: check: the sandbox cannot start here: bubblewrap (bwrap) is not "
              "installed; as root a check runs only in it: run where bubblewrap can make "
              "namespaces (a container that allows them), or pass --isolation off\n");
  }
  EXPECT_EQ(autom.status, 1) << autom.err;
  // An unprivileged user has no cgroup to write in here, unless one was delegated.
  std::string sandbox_line =
      "mxcalc-cases: running without the sandbox: bubblewrap (bwrap) is not installed\n";
  EXPECT_TRUE(autom.err == sandbox_line ||
              (autom.err.rfind("mxcalc-cases: limits: per process, ", 0) == 0 &&
               autom.err.find("\n" + sandbox_line) != std::string::npos &&
               std::count(autom.err.begin(), autom.err.end(), '\n') == 2))
      << autom.err;
  nlohmann::json report = nlohmann::json::parse(slurp(reports + "/r.json"));
  EXPECT_EQ(report["isolation"], "none");
  EXPECT_EQ(report["isolation_note"],
            "running without the sandbox: bubblewrap (bwrap) is not installed");
}

TEST_F(CheckTool, SetupErrorsAreReportedOnceBeforeAnyCaseRuns) {
  // As root a run's own uid starts the program: its folder must let others in.
  fs::permissions(tmp.path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  std::string plain = tmp.path + "/plain";
  std::ofstream(plain) << "not a program\n";
  std::string garbage = tmp.path + "/garbage";
  std::ofstream(garbage) << std::string(64, '\x7f');
  fs::permissions(garbage, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec |
                               fs::perms::group_read | fs::perms::others_read);
  fs::create_directory(tmp.path + "/empty");
  fs::create_directory(tmp.path + "/bare");
  std::string bad_groups = tmp.path + "/bad-groups";
  fs::copy(set, bad_groups);
  std::ofstream(bad_groups + "/groups") << "valid 70\n";
  std::string source = tmp.path + "/solver.c";
  std::ofstream(source) << "int main(void) { return 0; }\n";
  std::ofstream(tmp.path + "/bare/001.in") << "A=[1]\n\nA\n";
  struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"check", set, "--", tmp.path + "/no-such-program"}, "no such program"},
      {{"check", set, "--", "no-such-program-on-path"}, "no such program"},
      {{"check", set, "--", plain}, "not executable"},
      {{"check", set, "--", garbage}, "cannot run " + garbage + ": Exec format error"},
      {{"check", "--isolation", "off", set, "--", garbage}, "cannot run"},
      {{"check", "--isolation", "maybe", set, "--", fake()}, "bad option or value"},
      {{"check", "--report", "json:" + tmp.path + "/no/r.json", set, "--", fake()},
       "cannot write " + tmp.path + "/no/r.json: No such file or directory"},
      {{"check", set, "--", fake(), set + "/001.out"}, "names a file of " + set},
      {{"check", "--time-limit", "abc", set, "--", fake()}, "bad option or value"},
      {{"check", "-j", "0", set, "--", fake()}, "bad option or value"},
      {{"check", "--report", "xml:f", set, "--", fake()}, "--report takes"},
      {{"check", set, fake()},
       "check: " + fake() +
           " after the set: the program comes after --, as in mxcalc-cases check " + set + " -- " +
           fake()},
      {{"check", set + "/001.in", "--", fake()}, set + "/001.in is a file, not a set"},
      {{"check", bad_groups, "--", fake()}, "/groups, line 1: wants NAME WEIGHT CASES [hidden]"},
      {{"check", set, "--", source},
       "(solver.c is C source: compile it first, e.g. cc -O2 -o solver "},
      {{"check", "--report", "json:-", "--report", "tap:-", set, "--", fake()},
       "only one report can go to standard output"},
      {{"check", tmp.path + "/empty", "--", fake()}, "no cases"},
      {{"check", tmp.path + "/bare", "--", fake()}, "has no references"},
      {{"make", set, "3"}, "is not empty"},
      {{"make", "--invalid", "101", tmp.path + "/x", "3"}, "bad option or value"},
      {{"show", "1000000000"}, "usage"},
      {{"show", "5", "no-such-kind"}, "no kind no-such-kind; the kinds: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    mxcalc_test::process_result r = run_tool(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "") << "no case ran";
    EXPECT_EQ(r.err.rfind("mxcalc-cases: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
  // COMMAND -h is that command's usage on standard output, wherever it
  // stands before --; after -- it is the program's.
  for (const char* command : {"make", "answer", "show", "check", "shrink", "audit"}) {
    mxcalc_test::process_result r = run_tool({command, "x", "-h"});
    EXPECT_EQ(r.status, 0) << command << r.err;
    EXPECT_EQ(r.out.rfind(std::string("usage: mxcalc-cases ") + command, 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(run_tool({"check", set, "--", fake(), "-h"}).out.find("usage: "), std::string::npos);
  // A bare name that is a file of the working folder: what was meant.
  fs::copy_file(fake(), tmp.path + "/solver");
  mxcalc_test::process_result bare = mxcalc_test::run_binary(
      "/bin/sh",
      {"sh", "-c", "cd \"$1\" && exec \"$0\" check set -- solver crash", tool(), tmp.path}, "");
  EXPECT_EQ(bare.status, 2);
  EXPECT_NE(bare.err.find("no such program: solver (did you mean ./solver?)"), std::string::npos)
      << bare.err;
  mxcalc_test::process_result version = run_tool({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("mxcalc-cases 1.", 0), 0u) << version.out;
}

// A set's files are data: a link, a FIFO or a device among them is refused,
// naming it, before anything runs, by every command that reads them; none
// is followed, opened for blocking, or read without bound.
TEST_F(CheckTool, ASetFileThatIsNoRegularFileIsRefused) {
  struct {
    const char* file;
    const char* kind;  // "link:TARGET", "fifo" or "folder"
    const char* says;
  } cases[] = {
      {"001.in", "link:/etc/shadow", "001.in is a symbolic link, not a file"},
      {"001.out", "link:/etc/passwd", "001.out is a symbolic link, not a file"},
      {"001.in", "fifo", "001.in is not a regular file"},
      {"001.out", "link:/dev/zero", "001.out is a symbolic link, not a file"},
      {"002.err", "fifo", "002.err is not a regular file"},
      {"001.status", "folder", "001.status is not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.kind);
    fs::remove_all(set);
    ASSERT_EQ(run_tool({"make", "--seed", "5", set, "2"}).status, 0);
    std::string path = set + "/" + c.file;
    fs::remove(path);
    std::string kind = c.kind;
    if (kind.rfind("link:", 0) == 0) {
      fs::create_symlink(kind.substr(5), path);
    } else if (kind == "fifo") {
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    } else {
      fs::create_directory(path);
    }
    std::vector<std::vector<std::string>> commands{{"check", set, "--", MXCALC_BINARY}};
    if (std::string(c.file).find(".in") != std::string::npos) {
      commands.push_back({"answer", "--force", set});
      commands.push_back({"shrink", path, "--", MXCALC_BINARY});
    }
    for (const auto& command : commands) {
      SCOPED_TRACE(command[0]);
      // A command that blocked on the FIFO would be ended here, and fail.
      std::vector<std::string> argv{"timeout", "-s", "KILL", "60", tool()};
      argv.insert(argv.end(), command.begin(), command.end());
      mxcalc_test::process_result r = mxcalc_test::run_binary("/usr/bin/timeout", argv, "");
      EXPECT_EQ(r.status, 2) << r.err;
      EXPECT_EQ(r.out, "") << "no case ran";
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("root:"), std::string::npos) << "nothing of the target is shown";
    }
  }
}

TEST_F(CheckTool, ForceReplacesOnlyTheCasesItMadeAndAnswerFillsIn) {
  ASSERT_EQ(run_tool({"make", "--force", "--seed", "6", set, "2"}).status, 0);
  EXPECT_FALSE(fs::exists(set + "/004.in")) << "old cases are gone";
  EXPECT_EQ(slurp(set + "/001.in"), instance_at(6));
  std::ofstream(set + "/900.in") << "A=[1 2]\n\nA+A\n";
  EXPECT_EQ(run_tool({"make", "--force", set, "2"}).status, 2) << "a hand-written input stays";
  mxcalc_test::process_result r = run_tool({"answer", set});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(slurp(set + "/900.out"), "[2 4]\n");
  EXPECT_EQ(slurp(set + "/900.status"), "0\n");
  EXPECT_EQ(run_tool({"show", "6"}).out, instance_at(6));
}

TEST_F(CheckTool, EveryWayOutEndsTheProgramsAndLeavesNoTemporaryFile) {
  std::string scratch = tmp.path + "/scratch";
  fs::create_directory(scratch);
  setenv("TMPDIR", scratch.c_str(), 1);
  // The check has caught its signals once its scratch folder is there; a
  // loaded machine may take long to get there, so no fixed wait is trusted.
  auto wait_for_runs = [&] {
    for (int i = 0; i < 6000 && fs::is_empty(scratch); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  struct {
    int signal, status;
  } signals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}, {SIGQUIT, 131}};
  for (const auto& s : signals) {
    SCOPED_TRACE(s.signal);
    int out = mxcalc_test::temp_input_file();
    pid_t pid = mxcalc_test::start_binary(
        tool(), {"mxcalc-cases", "check", "--time-limit", "60", set, "--", fake(), "ignore-term"},
        {.in = -1, .out = out, .err = out});
    wait_for_runs();
    auto start = std::chrono::steady_clock::now();
    kill(pid, s.signal);
    EXPECT_EQ(mxcalc_test::wait_binary(pid), s.status);
    // Not the 180 s the runs would take if nothing ended them.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(90));
    EXPECT_TRUE(fs::is_empty(scratch)) << "the temporary files are gone";
    close(out);
  }
  // A check that stops leaves the earlier report as it was.
  std::string report = tmp.path + "/kept.json";
  ASSERT_TRUE(write_file(report, "the earlier report\n"));
  int quiet = mxcalc_test::temp_input_file();
  pid_t stopped = mxcalc_test::start_binary(
      tool(),
      {"mxcalc-cases", "check", "--time-limit", "60", "--report", "json:" + report, "--report",
       "html:" + report + ".html", set, "--", fake(), "sleep"},
      {.in = -1, .out = quiet, .err = quiet});
  wait_for_runs();
  kill(stopped, SIGINT);
  EXPECT_EQ(mxcalc_test::wait_binary(stopped), 130);
  close(quiet);
  EXPECT_EQ(slurp(report), "the earlier report\n");
  EXPECT_FALSE(fs::exists(report + ".html")) << "no report is begun before the end";
  // Its own output closed (check ... | head -1): SIGPIPE's status, and the same.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  pid_t pid =
      mxcalc_test::start_binary(tool(), {"mxcalc-cases", "check", set, "--", fake(), "crash"},
                                {.in = -1, .out = fds[1], .err = -1, .ignore_sigpipe = true});
  close(fds[1]);
  EXPECT_EQ(mxcalc_test::wait_binary(pid), 128 + SIGPIPE);
  EXPECT_TRUE(fs::is_empty(scratch));
  unsetenv("TMPDIR");
}

// audit: a set of hand-written cases that show each mistake catches all but
// the one no case can; a set of cases that do not show them catches none.
// A set of the inputs that show the mistakes catches each that a case can
// catch; a set of one that hides a mistake does not catch that one.
TEST_F(CheckTool, AuditSaysWhichMistakesASetCatches) {
  auto make = [&](const std::string& dir, const std::vector<const char*>& inputs) {
    fs::create_directories(dir);
    int n = 0;
    for (const char* input : inputs) {
      char name[16];
      std::snprintf(name, sizeof name, "/%03d.in", ++n);
      std::ofstream(dir + name) << input;
    }
    ASSERT_EQ(run_tool({"answer", dir}).status, 0);
  };
  std::vector<const char*> shows;
  for (const auto& row : mxcalc_test::mistake_rows) {
    if (row.shows != nullptr) shows.push_back(row.shows);
  }
  std::string catching = tmp.path + "/catching";
  make(catching, shows);
  mxcalc_test::process_result all =
      run_tool({"audit", "--report", "json:" + tmp.path + "/audit.json", catching});
  EXPECT_EQ(all.status, 0) << all.out;
  EXPECT_NE(all.out.find("minus-next-factor (a '-' negates the next factor only, not the whole "
                         "term): no case can catch it ("),
            std::string::npos)
      << all.out;
  EXPECT_NE(all.out.find("last-definition-wins (the last definition of a name wins): caught by 1 "
                         "case (first: 003)\n"),
            std::string::npos)
      << all.out;
  nlohmann::json report = nlohmann::json::parse(slurp(tmp.path + "/audit.json"));
  EXPECT_EQ(report["caught"], report["catchable"]) << all.out;
  EXPECT_EQ(report["catchable"], report["mistakes_known"].get<int>() - 1) << all.out;
  int blind = 0;
  for (const auto& row : mxcalc_test::mistake_rows) {
    std::string dir = tmp.path + "/blind-" + std::to_string(++blind);
    make(dir, {row.hides});
    mxcalc_test::process_result one = run_tool({"audit", dir});
    const char* name = info_of(row.m).name;
    std::string said = std::string("\n") + name + " (" + info_of(row.m).description + "): ";
    std::string expected = row.shows == nullptr ? "no case can catch it" : "not caught\n";
    EXPECT_NE(("\n" + one.out).find(said + expected), std::string::npos) << name << ":\n"
                                                                         << one.out;
    EXPECT_EQ(one.status, 1) << name;
  }
}

// --extend on a small random set adds cases until every mistake a case can
// catch is caught; the added cases' references are mxcalc's, the made
// groups take them in, and the set passes a check of mxcalc. make
// --catch-all makes the same cases at once.
TEST_F(CheckTool, ExtendingASetCatchesEveryMistake) {
  std::string small = tmp.path + "/small";
  ASSERT_EQ(run_tool({"make", "--seed", "40", "--invalid", "20", small, "10"}).status, 0);
  mxcalc_test::process_result before = run_tool({"audit", small});
  EXPECT_EQ(before.status, 1) << before.out;
  mxcalc_test::process_result short_of = run_tool({"audit", small, "--extend", "1"});
  EXPECT_EQ(short_of.status, 1) << short_of.out;
  EXPECT_NE(short_of.out.find("audit: added 1 case (11) from "), std::string::npos) << short_of.out;
  EXPECT_NE(short_of.out.find("audit: --extend 1 ran out; not caught still: "), std::string::npos)
      << short_of.out;
  mxcalc_test::process_result extended = run_tool({"audit", small, "--extend", "100"});
  EXPECT_EQ(extended.status, 0) << extended.out;
  EXPECT_EQ(extended.out.find("not caught"), std::string::npos) << extended.out;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(small)) {
    if (e.path().extension() == ".in") names.push_back(e.path().stem().string());
  }
  ASSERT_GT(names.size(), 11u);
  for (const auto& name : names) {
    if (name <= "010") continue;
    SCOPED_TRACE(name);
    std::string input = slurp(small + "/" + name + ".in");
    mxcalc_test::process_result ref =
        mxcalc_test::run_binary(mxcalc_test::binary_path(), {"mxcalc"}, input);
    EXPECT_EQ(ref.out, slurp(small + "/" + name + ".out"));
    EXPECT_EQ(ref.err, slurp(small + "/" + name + ".err"));
    EXPECT_EQ(std::to_string(ref.status) + "\n", slurp(small + "/" + name + ".status"));
    // The case is its seed's instance as NNN.seed names its change.
    std::string seed = slurp(small + "/" + name + ".seed");
    std::vector<std::string> show{"show", seed.substr(0, seed.find_first_of(" \n"))};
    if (seed.find(' ') != std::string::npos) {
      show.push_back(seed.substr(seed.find(' ') + 1, seed.size() - seed.find(' ') - 2));
    }
    EXPECT_EQ(run_tool(show).out, input) << seed;
  }
  std::vector<std::string> check{"check", "-q", small, "--", mxcalc_test::binary_path()};
  if (mxcalc_test::sanitized_build()) check.insert(check.begin() + 1, {"--memory-limit", "0"});
  EXPECT_EQ(run_tool(check).status, 0) << "the groups take in every case";
  std::string at_once = tmp.path + "/at-once";
  mxcalc_test::process_result made =
      run_tool({"make", "--seed", "40", "--invalid", "20", "--catch-all", at_once, "10"});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(run_tool({"audit", at_once}).status, 0);
  for (const auto& name : names) {
    for (const char* ext : {".in", ".out", ".seed"}) {
      EXPECT_EQ(slurp(at_once + "/" + name + ext), slurp(small + "/" + name + ext)) << name << ext;
    }
  }
}

// A groups file of the teacher's own is not rewritten: the new cases would
// lie in no group, so the set is left as it was.
TEST_F(CheckTool, ExtendingRefusesAGroupsFileOfItsOwn) {
  std::string own = tmp.path + "/own";
  ASSERT_EQ(run_tool({"make", "--seed", "40", own, "5"}).status, 0);
  std::ofstream(own + "/groups") << "all 100 1-5\n";
  // Listed in the manifest it would count as made; it is now the teacher's.
  std::string manifest = slurp(own + "/.mxcalc-cases-files");
  size_t at = manifest.find("groups\n");
  ASSERT_NE(at, std::string::npos);
  std::ofstream(own + "/.mxcalc-cases-files") << manifest.erase(at, 7);
  mxcalc_test::process_result r = run_tool({"audit", own, "--extend", "5"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("groups was not made by mxcalc-cases: the new cases would be in no group"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(fs::exists(own + "/006.in"));
  std::string hand = tmp.path + "/hand";
  fs::create_directories(hand);
  std::ofstream(hand + "/001.in") << "A=[1]\n\nA\n";
  ASSERT_EQ(run_tool({"answer", hand}).status, 0);
  mxcalc_test::process_result unseeded = run_tool({"audit", hand, "--extend", "5"});
  EXPECT_EQ(unseeded.status, 2);
  EXPECT_NE(unseeded.err.find("has a seed to go on from (NNN.seed): give one with --seed S"),
            std::string::npos)
      << unseeded.err;
  EXPECT_EQ(run_tool({"audit", hand, "--extend", "100", "--seed", "1"}).status, 0);
}

// Known programs get the verdicts they should: at least one case with it,
// none with another but passed; --slow-correct proposes a time limit.
TEST_F(CheckTool, AuditExpectsVerdictsOfKnownPrograms) {
  std::string file = tmp.path + "/expected";
  std::ofstream(file) << "# the jury's programs\n\npassed " << mxcalc_test::binary_path()
                      << "\nwrong-output " << fake() << " wrong-element "
                      << mxcalc_test::binary_path() << "\ncrashed " << fake() << " crash\n";
  std::vector<std::string> unlimited;
  if (mxcalc_test::sanitized_build()) unlimited = {"--memory-limit", "0"};
  std::vector<std::string> argv{"audit", set, "--expect-file", file};
  argv.insert(argv.end(), unlimited.begin(), unlimited.end());
  mxcalc_test::process_result good = run_tool(argv);
  EXPECT_EQ(good.status, 0) << good.out << good.err;
  EXPECT_NE(good.out.find("audit: 3 of 3 programs get the verdicts expected\n"), std::string::npos)
      << good.out;
  struct {
    const char* expected;
    std::vector<std::string> program;
    const char* said;
  } rows[] = {
      {"wrong-output", {fake(), "crash"}, "NOT as expected: no case wrong-output; verdicts other"},
      {"wrong-output", {mxcalc_test::binary_path()}, "NOT as expected: no case wrong-output\n"},
      {"passed",
       {fake(), "wrong-element", mxcalc_test::binary_path()},
       "NOT as expected: a case not passed"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> call{"audit", set};
    call.insert(call.end(), unlimited.begin(), unlimited.end());
    call.insert(call.end(), {"--expect", row.expected, "--"});
    call.insert(call.end(), row.program.begin(), row.program.end());
    mxcalc_test::process_result r = run_tool(call);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find(row.said), std::string::npos) << r.out;
  }
  argv = {"audit", set};
  argv.insert(argv.end(), unlimited.begin(), unlimited.end());
  argv.insert(argv.end(), {"--slow-correct", "--", mxcalc_test::binary_path()});
  mxcalc_test::process_result slow = run_tool(argv);
  EXPECT_EQ(slow.status, 0) << slow.out << slow.err;
  EXPECT_NE(slow.out.find(" of CPU time: --time-limit "), std::string::npos) << slow.out;
  EXPECT_EQ(run_tool({"audit", set, "--expect", "bogus", "--", mxcalc_test::binary_path()}).status,
            2);
  std::ofstream(file) << "wrong-output\n";
  EXPECT_NE(
      run_tool({"audit", set, "--expect-file", file}).err.find(", line 1: not VERDICT PROGRAM"),
      std::string::npos);
}

TEST_F(CheckTool, AShownBrokenCaseIsTheCaseAsItStandsInTheSet) {
  // For a broken case the file holds the seed, a blank, the kind of breakage and a newline.
  std::string seed = slurp(set + "/002.seed");
  size_t blank = seed.find(' ');
  ASSERT_NE(blank, std::string::npos) << "002 is broken on purpose: " << seed;
  // The 2 takes off the blank and the final newline: in "6 abc\n" the blank is at 1 and the size
  // is 6, so three characters from position 2 give "abc".
  std::string kind = seed.substr(blank + 1, seed.size() - blank - 2);
  EXPECT_EQ(run_tool({"show", seed.substr(0, blank), kind}).out, slurp(set + "/002.in"));
  EXPECT_EQ(run_tool({"show", "5", "no-such-kind"}).status, 2);
}

}  // namespace
