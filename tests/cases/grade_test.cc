// mxcalc-cases grade on a small class: C and Python submissions (right, a
// planted fault, one that does not build, one that hangs, one that reads a
// classmate's files, one that writes into its own folder), through the real
// binary. The gradebook and feedback agree with check; the originals stay
// as they were; a grade killed at any point and run again, and three shards
// merged, give what one grade gives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "cases/grade/gradebook.h"
#include "cases/set/set_files.h"
#include "run_binary.h"

using namespace mxcalc_cases;
namespace fs = std::filesystem;

namespace {

std::string tool() {
  return MXCALC_CASES_BINARY;
}

mxcalc_test::process_result run_tool(std::vector<std::string> args) {
  args.insert(args.begin(), "mxcalc-cases");
  return mxcalc_test::run_binary(tool(), args, "");
}

std::string slurp(const fs::path& p) {
  std::string text;
  EXPECT_TRUE(read_file(p, &text)) << p;
  return text;
}

// A C main that runs the mxcalc beside its own executable, after what
// `before` does (a statement, or nothing).
std::string c_solver(const std::string& before) {
  return "#include <fcntl.h>\n#include <libgen.h>\n#include <stdio.h>\n#include <unistd.h>\n"
         "int main(void) {\n  char self[4096] = {0};\n"
         "  if (readlink(\"/proc/self/exe\", self, sizeof self - 1) < 0) return 9;\n"
         "  char path[4200];\n  snprintf(path, sizeof path, \"%s/mxcalc\", dirname(self));\n" +
         before + "\n  execl(path, \"mxcalc\", (char*)0);\n  return 8;\n}\n";
}

// Every file below dir with its bytes, to see that nothing changed.
std::map<std::string, std::string> tree_of(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = slurp(e.path());
  }
  return files;
}

// What a gradebook holds of each student: build, score and every verdict.
std::map<std::string, std::string> book_of(const fs::path& out) {
  gradebook book;
  std::string error;
  EXPECT_TRUE(book.open((out / "grades.sqlite").string(), &error)) << error;
  std::vector<graded_submission> all;
  EXPECT_TRUE(book.all(&all, &error)) << error;
  std::map<std::string, std::string> seen;
  for (const auto& g : all) {
    std::string line = std::string(build_result_name(g.build)) + " " + std::to_string(g.score);
    for (const auto& c : g.cases) line += " " + c.name + ":" + c.result.name();
    for (const auto& f : g.shrunk)
      line += " shrunk " + f.case_name + ":" + f.verdict + ":" + f.instance;
    seen[g.name] = line;
  }
  return seen;
}

struct Grade : ::testing::Test {
  mxcalc_test::temp_dir tmp;
  fs::path set = fs::path(tmp.path) / "set", subs = fs::path(tmp.path) / "subs";
  std::vector<std::string> options{
      "--build", "if ls *.c >/dev/null 2>&1; then cc -O2 -o solver *.c; fi", "--time-limit", "1"};

  void SetUp() override {
    if (mxcalc_test::emulated_build()) GTEST_SKIP() << "the programs cannot run under qemu-user";
    if (system("command -v cc >/dev/null") != 0) GTEST_SKIP() << "no C compiler";
    if (mxcalc_test::sanitized_build()) options.insert(options.end(), {"--memory-limit", "0"});
    ASSERT_EQ(run_tool({"make", "--seed", "5", "--invalid", "40", set.string(), "5"}).status, 0);
    std::string classmate = (subs / "right" / "solver.c").string();
    const std::pair<const char*, std::string> students[] = {
        {"right", c_solver("")},
        {"status", c_solver("return 3;")},
        {"unbuilt", "int main(void) { return }\n"},
        {"hang", "int main(void) { for (;;) {} }\n"},
        // It answers right only where neither the classmate's file nor the
        // set can be opened.
        {"reader", c_solver("if (open(\"" + classmate + "\", O_RDONLY) >= 0 || open(\"" +
                            (set / "001.out").string() + "\", O_RDONLY) >= 0) return 7;")},
        {"writer", c_solver("{ char w[4300]; snprintf(w, sizeof w, \"%s/written\", dirname(self));"
                            " close(open(w, O_WRONLY | O_CREAT, 0600)); }")},
    };
    for (const auto& [name, source] : students) {
      fs::create_directories(subs / name);
      std::ofstream(subs / name / "solver.c") << source;
      fs::copy_file(mxcalc_test::binary_path(), subs / name / "mxcalc");
    }
    // Two that make a typical mistake (model/solver_model.h) on purpose.
    const std::pair<const char*, const char*> mistaken[] = {
        {"nonewline",
         "#!/bin/sh\nout=$(\"$(dirname \"$0\")/mxcalc\"); s=$?; printf '%s' \"$out\"; exit $s\n"},
        {"statusone",
         "#!/bin/sh\n\"$(dirname \"$0\")/mxcalc\"; s=$?; [ $s = 100 ] && exit 1; exit $s\n"},
        {"errout", "#!/bin/sh\n\"$(dirname \"$0\")/mxcalc\" 2>&1\n"},
        {"commas",
         "#!/bin/sh\nout=$(\"$(dirname \"$0\")/mxcalc\"); s=$?\n[ -n \"$out\" ] && printf '%s\\n' "
         "\"$out\" | sed -E 's/([0-9]) /\\1, /g'\nexit $s\n"},
    };
    for (const auto& [name, script] : mistaken) {
      fs::create_directories(subs / name);
      std::ofstream(subs / name / "solver") << script;
      fs::permissions(subs / name / "solver", fs::perms::owner_all | fs::perms::group_read |
                                                  fs::perms::group_exec | fs::perms::others_read |
                                                  fs::perms::others_exec);
      fs::copy_file(mxcalc_test::binary_path(), subs / name / "mxcalc");
    }
    if (system("command -v python3 >/dev/null") == 0) {
      fs::create_directories(subs / "python");
      std::ofstream(subs / "python" / "solver")
          << "#!/usr/bin/env python3\nimport os, sys\n"
             "m = os.path.join(os.path.dirname(os.path.abspath(sys.argv[0])), 'mxcalc')\n"
             "os.execv(m, [m])\n";
      fs::permissions(subs / "python" / "solver",
                      fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec);
      fs::copy_file(mxcalc_test::binary_path(), subs / "python" / "mxcalc");
    }
  }

  mxcalc_test::process_result grade(const fs::path& out, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"grade", set.string(), subs.string(), "-o", out.string()};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), more.begin(), more.end());
    return run_tool(args);
  }
};

TEST_F(Grade, GivesEachStudentWhatCheckGivesAndChangesNoOriginal) {
  std::map<std::string, std::string> before = tree_of(subs);
  fs::path out = fs::path(tmp.path) / "out";
  mxcalc_test::process_result r = grade(out);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(tree_of(subs), before) << "no original was written";
  std::map<std::string, std::string> book = book_of(out);
  auto score = [&](const std::string& name) {
    return book[name].substr(0, book[name].find(' ', 6));
  };
  EXPECT_EQ(score("right"), "built 100.000000");
  EXPECT_EQ(score("reader"), "built 100.000000") << "it reached a classmate's file or the set";
  EXPECT_EQ(score("writer"), "built 100.000000");
  EXPECT_EQ(score("status"), "built 0.000000");
  EXPECT_EQ(score("hang"), "built 0.000000");
  EXPECT_EQ(book["unbuilt"].rfind("build-failed 0.000000", 0), 0u) << book["unbuilt"];
  if (book.count("python") > 0) {
    EXPECT_EQ(score("python"), "built 100.000000");
  }

  // The mistakes matched: each planted one, and none for the others.
  {
    gradebook matched;
    std::string error;
    ASSERT_TRUE(matched.open((out / "grades.sqlite").string(), &error)) << error;
    std::vector<graded_submission> all;
    ASSERT_TRUE(matched.all(&all, &error)) << error;
    std::map<std::string, std::vector<std::string>> found;
    for (const auto& g : all) found[g.name] = g.mistakes;
    EXPECT_EQ(found["nonewline"], std::vector<std::string>{"no-final-newline"});
    EXPECT_EQ(found["statusone"], std::vector<std::string>{"status-one"});
    EXPECT_EQ(found["errout"], std::vector<std::string>{"error-on-stdout"});
    EXPECT_EQ(found["commas"], std::vector<std::string>{"comma-separators"});
    for (const char* fair : {"right", "status", "reader", "writer", "hang"}) {
      EXPECT_EQ(found[fair], std::vector<std::string>{}) << fair;
    }
    EXPECT_NE(slurp(out / "feedback" / "nonewline" / "report.txt")
                  .find("your outputs match a typical mistake: the result line lacks its newline"),
              std::string::npos);
    EXPECT_NE(slurp(out / "class.html").find("1 student: an error exits with 1, not 100"),
              std::string::npos);
  }

  // A visible failure is shrunk: an instance smaller than its case on which
  // the program still fails as it did, in the feedback and on the class
  // page; the failures of a hidden group are not.
  {
    gradebook matched;
    std::string error;
    ASSERT_TRUE(matched.open((out / "grades.sqlite").string(), &error)) << error;
    std::vector<graded_submission> all;
    ASSERT_TRUE(matched.all(&all, &error)) << error;
    for (const auto& g : all) {
      if (g.name != "nonewline" && g.name != "statusone") continue;
      SCOPED_TRACE(g.name);
      if (g.name == "statusone") {
        EXPECT_TRUE(g.shrunk.empty()) << "its failures are all in the hidden group";
        continue;
      }
      ASSERT_EQ(g.shrunk.size(), 1u);
      const shrunk_failure& f = g.shrunk[0];
      EXPECT_EQ(f.verdict, "wrong-output");
      EXPECT_LT(f.instance.size(), slurp(set / (f.case_name + ".in")).size());
      mxcalc_test::process_result right =
          mxcalc_test::run_binary(mxcalc_test::binary_path(), {"mxcalc"}, f.instance);
      EXPECT_EQ(right.status, 0);
      EXPECT_EQ(f.expected, right.out);
      EXPECT_EQ(f.got + "\n", right.out) << "its output lacks the newline";
      fs::path file = out / "feedback" / g.name / "shrunk-wrong-output.in";
      EXPECT_EQ(slurp(file), f.instance);
      EXPECT_NE(slurp(out / "feedback" / g.name / "report.txt")
                    .find("run it: ./solver < shrunk-wrong-output.in"),
                std::string::npos);
    }
    std::string page = slurp(out / "class.html");
    EXPECT_NE(page.find("<ol id=\"shrunk\"><li data-students=\""), std::string::npos) << page;
  }

  // The same program checked alone gets the same verdicts (as root each run
  // has a uid of its own, which the folders must let in).
  fs::path built = fs::path(tmp.path) / "status-solver";
  fs::create_directories(built);
  chmod(tmp.path.c_str(), 0711);
  fs::copy_file(subs / "status" / "solver.c", built / "solver.c");
  fs::copy_file(mxcalc_test::binary_path(), built / "mxcalc");
  ASSERT_EQ(
      system(("cc -O2 -o " + (built / "solver").string() + " " + (built / "solver.c").string())
                 .c_str()),
      0);
  std::vector<std::string> check{"check", "--time-limit", "1", "--report",
                                 "json:" + tmp.path + "/status.json"};
  if (mxcalc_test::sanitized_build()) check.insert(check.end(), {"--memory-limit", "0"});
  check.insert(check.end(), {set.string(), "--", (built / "solver").string()});
  mxcalc_test::process_result alone = run_tool(check);
  EXPECT_EQ(alone.status, 1) << alone.err;
  std::string verdicts = "built 0.000000";
  nlohmann::json report = nlohmann::json::parse(slurp(tmp.path + "/status.json"));
  for (const auto& c : report["cases"]) {
    verdicts += " " + std::string(c["name"]) + ":" + std::string(c["verdict"]);
  }
  EXPECT_EQ(book["status"].substr(0, book["status"].find(" shrunk ")), verdicts);

  // The outputs: the gradebook, each student's feedback, the class page.
  std::string csv = slurp(out / "gradebook.csv");
  EXPECT_EQ(csv.rfind("student,score,maximum,valid,invalid,build,passed,failed\r\n", 0), 0u) << csv;
  EXPECT_NE(csv.find("\r\nunbuilt,0.00,100.00,0.00,0.00,build-failed,0,5\r\n"), std::string::npos)
      << csv;
  nlohmann::json results =
      nlohmann::json::parse(slurp(out / "feedback" / "status" / "results.json"));
  EXPECT_EQ(results["tests"].size(), 5u);
  EXPECT_EQ(results["score"], 0);
  std::string feedback = slurp(out / "feedback" / "unbuilt" / "report.txt");
  EXPECT_NE(feedback.find("build-failed:\nexit status 1, expected 0"), std::string::npos)
      << feedback;
  EXPECT_NE(feedback.find("error"), std::string::npos) << "the compiler's words: " << feedback;
  std::string page = slurp(out / "class.html");
  for (const auto& [name, line] : book) {
    EXPECT_NE(page.find("href=\"feedback/" + name + "/report.html\""), std::string::npos) << name;
  }
  EXPECT_EQ(page.find("<script"), std::string::npos);

  // Run again, nothing changed: nothing runs. One submission changed: a dry
  // run names it alone and writes nothing.
  mxcalc_test::process_result again = grade(out);
  EXPECT_NE(again.out.find("grade: 0 graded, " + std::to_string(book.size()) + " unchanged"),
            std::string::npos)
      << again.out;
  std::ofstream(subs / "status" / "solver.c") << c_solver("");
  std::string db = slurp(out / "grades.sqlite");
  mxcalc_test::process_result dry = grade(out, {"--regrade", "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out,
            "status: 0.00 -> 100.00, changed: 001 002 003 004 005\n"
            "grade: a dry run, nothing written; " +
                std::to_string(book.size() - 1) + " would stay as they are\n");
  EXPECT_EQ(book_of(out), book) << "the dry run wrote nothing";
}

TEST_F(Grade, KilledAndRunAgainOrShardedAndMergedGivesTheSameGradebook) {
  fs::path whole = fs::path(tmp.path) / "whole";
  ASSERT_EQ(grade(whole).status, 0);
  std::map<std::string, std::string> want = book_of(whole);
  std::string csv = slurp(whole / "gradebook.csv");
  // Killed at a few points: early, and later.
  std::mt19937 draw(static_cast<unsigned>(std::random_device{}()));
  for (int ms : {50 + static_cast<int>(draw() % 300), 300 + static_cast<int>(draw() % 1200)}) {
    SCOPED_TRACE(ms);
    fs::path out = fs::path(tmp.path) / ("killed-" + std::to_string(ms));
    std::vector<std::string> args{"mxcalc-cases", "grade", set.string(),
                                  subs.string(),  "-o",    out.string()};
    args.insert(args.end(), options.begin(), options.end());
    // Its temporary folders in one of the test's: a grade killed before its
    // janitor started leaves its (empty) scratch folder.
    std::string scratch = tmp.path + "/tmp-" + std::to_string(ms);
    fs::create_directories(scratch);
    chmod(tmp.path.c_str(), 0711);  // the builds' uids pass through it
    setenv("TMPDIR", scratch.c_str(), 1);
    int null = open("/dev/null", O_RDWR);
    pid_t pid = mxcalc_test::start_binary(tool(), args, {null, null, null});
    close(null);
    unsetenv("TMPDIR");
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    kill(pid, SIGKILL);
    mxcalc_test::wait_binary(pid);
    mxcalc_test::process_result resumed = grade(out);
    EXPECT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(book_of(out), want);
    EXPECT_EQ(slurp(out / "gradebook.csv"), csv);
  }
  // Three shards, then merged.
  std::vector<std::string> merge{"grade", "--merge"};
  for (int k = 1; k <= 3; ++k) {
    fs::path part = fs::path(tmp.path) / ("part-" + std::to_string(k));
    ASSERT_EQ(grade(part, {"--shard", std::to_string(k) + "/3"}).status, 0);
    merge.push_back(part.string());
  }
  fs::path merged = fs::path(tmp.path) / "merged";
  merge.insert(merge.end(), {"-o", merged.string()});
  mxcalc_test::process_result m = run_tool(merge);
  ASSERT_EQ(m.status, 0) << m.err;
  EXPECT_EQ(book_of(merged), want);
  EXPECT_EQ(slurp(merged / "gradebook.csv"), csv);
}

// As a user of no privilege (a fresh uid): the builds and runs in a box of
// its user namespace, and the same gradebook as root's.
TEST_F(Grade, AnUnprivilegedUserGetsTheSameGradebook) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv";
  fs::path as_root = fs::path(tmp.path) / "root-out";
  ASSERT_EQ(grade(as_root).status, 0);
  std::map<std::string, std::string> want = book_of(as_root);
  const uid_t user = 42000 + static_cast<uid_t>(getpid()) % 20000;
  fs::path mine = fs::path(tmp.path) / "user";
  fs::create_directories(mine);
  fs::copy(set, mine / "set", fs::copy_options::recursive);
  fs::copy(subs, mine / "subs", fs::copy_options::recursive);
  // The tool and its init beside it, where the user reaches them (the build
  // may lie in a folder closed to others).
  fs::create_directories(mine / "bin");
  fs::copy_file(tool(), mine / "bin" / "mxcalc-cases");
  fs::copy_file(MXCALC_CASES_INIT, mine / "bin" / fs::path(MXCALC_CASES_INIT).filename());
  ASSERT_TRUE(mxcalc_test::give_tree(mine.string(), user));
  chmod(tmp.path.c_str(), 0711);
  std::string id = std::to_string(user);
  std::vector<std::string> argv{"setpriv",
                                "--reuid=" + id,
                                "--regid=" + id,
                                "--clear-groups",
                                "env",
                                "TMPDIR=" + mine.string(),
                                (mine / "bin" / "mxcalc-cases").string(),
                                "grade",
                                (mine / "set").string(),
                                (mine / "subs").string(),
                                "-o",
                                (mine / "out").string()};
  argv.insert(argv.end(), options.begin(), options.end());
  mxcalc_test::process_result r = mxcalc_test::run_binary("/usr/bin/setpriv", argv, "");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::map<std::string, std::string> got = book_of(mine / "out");
  EXPECT_EQ(got, want);
  for (const auto& entry : fs::directory_iterator(mine)) {
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "set" || name == "subs" || name == "out" || name == "bin")
        << "left behind: " << name;
  }
}

}  // namespace
