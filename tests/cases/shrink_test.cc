// mxcalc-cases shrink on planted student faults (modes of fake_solver), each
// from a large generated case: the small instance still fails with the same
// verdict, and is within the row's bound. Through the real binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cases/check/difference.h"
#include "cases/set/case_set.h"
#include "cases/set/set_files.h"
#include "cases/shrink/instance_model.h"
#include "run_binary.h"

using namespace mxcalc_cases;
namespace fs = std::filesystem;

namespace {

// Inclusive upper limits for a shrunk instance. Rows and cols apply to each definition on its own,
// the other three to the whole instance.
struct bound {
  size_t definitions, rows, cols, terms, bytes;
};

// The largest generated instance (of the first 60 from seed 424242) with a
// result on which mode fails, changed by edit first.
std::string failing_case(const std::string& mode, std::string (*edit)(std::string)) {
  // Stays empty when no seed makes the mode fail; the callers must not take the result for a
  // usable case unchecked.
  std::string best;
  for (uint32_t seed = 424242; seed < 424242 + 60; ++seed) {
    std::string input = edit(instance_at(seed));
    reference want = solve_text(input);
    // An input the reference itself rejects has no result to get wrong, so it is passed over. Only
    // bracket-status is about such inputs, and there they are kept.
    if (want.status != 0 && mode != "bracket-status") continue;
    mxcalc_test::process_result r = mxcalc_test::run_binary(
        MXCALC_FAKE_SOLVER, {"fake", mode, mxcalc_test::binary_path()}, input);
    // Either a different exit status or different standard output counts, so one test serves the
    // crashing, wrong-status and wrong-output modes alike.
    bool fails = r.status != want.status || r.out != want.out;
    if (fails && input.size() > best.size()) best = input;
  }
  return best;
}

std::string as_is(std::string s) {
  return s;
}

// Every value of the definitions times ten million, so that sums and
// products reach ten digits.
std::string huge_values(std::string s) {
  std::string out;
  // The blank line ends the definitions. Without one this is npos, and every number in the text is
  // scaled.
  size_t blank = s.find("\n\n");
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    // True only on the last digit of a run, so the zeros go after the whole number: "12 3" becomes
    // "120000000 30000000", not "1000000020000000 30000000". The cast is needed because isdigit is
    // undefined for negative char values.
    bool digit_ends = std::isdigit(static_cast<unsigned char>(s[i])) &&
                      (i + 1 >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i + 1])));
    if (digit_ends && i < blank) out += "0000000";
  }
  return out;
}

// The first ']' gone.
std::string no_bracket(std::string s) {
  // Text that has no ']' comes back unchanged.
  size_t at = s.find(']');
  if (at != std::string::npos) s.erase(at, 1);
  return s;
}

TEST(Shrink, EachPlantedFaultShrinksWithinItsBound) {
  if (mxcalc_test::emulated_build()) GTEST_SKIP() << "the programs cannot run under qemu-user";
  // Each row's bound is in the order definitions, rows, cols, terms, bytes. For crash-wide, {1, 1,
  // 5, 1, 30} allows one definition of one row and up to five columns, one term, and 30 bytes in
  // all.
  struct {
    const char* mode;
    std::string (*edit)(std::string);
    const char* verdict;
    bound most;
  } rows[] = {
      {"wrong-3-rows", as_is, "wrong-output", {3, 3, 3, 3, 60}},
      {"sign-lost", huge_values, "wrong-output", {3, 2, 2, 3, 60}},
      {"drop-last-term", as_is, "wrong-output", {4, 2, 2, 4, 60}},
      {"crash-wide", as_is, "crashed", {1, 1, 5, 1, 30}},
      {"bracket-status", no_bracket, "wrong-status", {1, 1, 1, 1, 16}},
  };
  mxcalc_test::temp_dir tmp;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.mode);
    std::string input = failing_case(row.mode, row.edit);
    // This also stops the row when failing_case found nothing and returned an empty string.
    ASSERT_GT(input.size(), 200u) << "a large case to start from";
    std::string path = tmp.path + "/" + row.mode + ".in", small = path + ".small";
    ASSERT_TRUE(write_file(path, input));
    std::vector<std::string> argv{"mxcalc-cases", "shrink", "--max-runs", "400", "-o", small};
    // Sanitizers such as AddressSanitizer reserve a huge address range at startup, which an
    // ordinary memory limit would refuse, so sanitized builds pass 0.
    if (mxcalc_test::sanitized_build()) argv.insert(argv.end(), {"--memory-limit", "0"});
    argv.insert(argv.end(), {path, "--", MXCALC_FAKE_SOLVER, row.mode, mxcalc_test::binary_path()});
    mxcalc_test::process_result r = mxcalc_test::run_binary(MXCALC_CASES_BINARY, argv, "");
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text;
    ASSERT_TRUE(read_file(small, &text));
    // The number of runs before this text may vary, so the match starts after it.
    EXPECT_NE(r.err.find(std::string(" runs: ") + row.verdict + ": "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("rerun: "), std::string::npos) << r.err;
    EXPECT_LE(text.size(), row.most.bytes) << text;
    plain_instance p;
    // Text that parse_plain does not accept, as may happen with a missing bracket, is held to the
    // byte bound alone.
    if (parse_plain(text, &p)) {
      EXPECT_LE(p.definitions.size(), row.most.definitions) << text;
      EXPECT_LE(p.terms.size(), row.most.terms) << text;
      for (const auto& d : p.definitions) {
        EXPECT_LE(d.rows.size(), row.most.rows) << text;
        if (!d.rows.empty()) {
          // The width is taken from the first row, which is why a definition without rows is
          // skipped.
          EXPECT_LE(d.rows[0].size(), row.most.cols) << text;
        }
      }
    }
    // Still failing the same way, checked on its own.
    reference want = solve_text(text);
    // The fault is run afresh on the written file's text and compared with a fresh reference, so
    // the result does not rest on what shrink reported.
    mxcalc_test::process_result again = mxcalc_test::run_binary(
        MXCALC_FAKE_SOLVER, {"fake", row.mode, mxcalc_test::binary_path()}, text);
    EXPECT_TRUE(again.status != want.status || again.out != want.out) << text;
    // The last line quotes the written instance's failure, not another's.
    if (std::string(row.verdict) == "wrong-output") {
      // The closing newline pins the end of the message, so a longer or different description
      // fails. The other verdicts are not about a difference in output and are left out.
      std::string said =
          " runs: wrong-output: standard output: " + describe_difference(want.out, again.out) +
          "\n";
      EXPECT_NE(r.err.find(said), std::string::npos) << said << r.err;
    }
  }
}

// A case beside its program: the box shows the program's folder, so its
// helper beside it runs, and hides the case itself, which it may not read.
TEST(Shrink, ACaseBesideItsProgramStaysHiddenAndTheHelpersShow) {
  if (mxcalc_test::emulated_build()) GTEST_SKIP() << "the programs cannot run under qemu-user";
  if (system("command -v bwrap >/dev/null 2>&1") != 0) GTEST_SKIP() << "no bubblewrap";
  mxcalc_test::temp_dir tmp;
  // Others get execute without read: a run under another uid can pass through the folder to files
  // it can name, but cannot list it.
  fs::permissions(tmp.path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  std::string path = tmp.path + "/case.in", small = tmp.path + "/small.in";
  ASSERT_TRUE(write_file(path, failing_case("drop-last-term", as_is)));
  fs::copy_file(MXCALC_FAKE_SOLVER, tmp.path + "/fake");
  std::string script = tmp.path + "/run.sh";
  // If the case can be read, the script exits with 9 before the solver starts, so the failure
  // would no longer be the wrong output expected below. Otherwise it hands over to the copied
  // solver, with the real binary's path as "$1".
  ASSERT_TRUE(write_file(script,
                         "#!/bin/sh\n"
                         "here=$(dirname \"$0\")\n"
                         "cat \"$here/case.in\" >/dev/null 2>&1 && exit 9\n"
                         "exec \"$here/fake\" drop-last-term \"$1\"\n"));
  // The shell has to open the script as well as execute it, so others need the read bit too.
  fs::permissions(script, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  std::vector<std::string> argv{"mxcalc-cases", "shrink", "--isolation", "on", "-o", small};
  if (mxcalc_test::sanitized_build()) argv.insert(argv.end(), {"--memory-limit", "0"});
  argv.insert(argv.end(), {path, "--", script, mxcalc_test::binary_path()});
  mxcalc_test::process_result r = mxcalc_test::run_binary(MXCALC_CASES_BINARY, argv, "");
  EXPECT_EQ(r.status, 0) << r.err;
  // The verdict shows both halves at once: the script did not leave with 9, and the solver beside
  // it ran and dropped its term.
  EXPECT_NE(r.err.find("case.in: wrong-output: "), std::string::npos) << r.err;
}

// The real binary is the program under check here, so its answer agrees with the reference and
// there is no failure to preserve. Shrink must then say so and exit with 2, not write out a
// smaller case.
TEST(Shrink, AProgramThatPassesIsRefused) {
  if (mxcalc_test::emulated_build()) GTEST_SKIP() << "the programs cannot run under qemu-user";
  mxcalc_test::temp_dir tmp;
  std::string path = tmp.path + "/case.in";
  ASSERT_TRUE(write_file(path, instance_at(5)));
  std::vector<std::string> argv{"mxcalc-cases", "shrink"};
  if (mxcalc_test::sanitized_build()) argv.insert(argv.end(), {"--memory-limit", "0"});
  argv.insert(argv.end(), {path, "--", mxcalc_test::binary_path()});
  mxcalc_test::process_result r = mxcalc_test::run_binary(MXCALC_CASES_BINARY, argv, "");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("nothing to shrink"), std::string::npos) << r.err;
}

}  // namespace
