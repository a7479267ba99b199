// What a run comes to: the verdict that wins.
#include "cases/check/verdict.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <set>
#include <string>

#include "cases/box/box_init.h"
#include "cases/box/run_limits.h"

using namespace mxcalc_cases;

namespace {

// Each row is an outcome, the kind judge is to give it and how the message is to begin. Rows that
// show two causes at once, such as a CPU limit with output_over, pin down which one wins; rows
// that differ only in the limits field show how the same peak is read with and without a cgroup.
TEST(Verdict, TheFirstMatchWins) {
  // A row passes only with status 0, exactly this output and nothing on standard error; rows that
  // leave out .out therefore need an earlier cause to win.
  reference want{0, "[1]\n", ""};
  run_limits limits;
  // The wall limit is not set here; the row that reaches it expects 6 s, as given by
  // limits.wall().
  limits.cpu_seconds = 2;
  limits.memory_mb = 256;
  using end = init_report::end;
  // 200 MB lies between three quarters of the 256 MB limit, 192 MB, and the limit itself: near
  // enough to be blamed without a cgroup, not enough to break the limit.
  const long long near = 200ll << 20;
  const cgroup_version v1 = cgroup_version::v1, v2 = cgroup_version::v2;
  // Fields a row leaves out keep their defaults, so a row with only a peak and the right output
  // stands for a started run that exited with 0.
  struct {
    run_outcome run;
    verdict_kind kind;
    const char* message;
  } cases[] = {
      {{.started = false, .failure = "bwrap: no"}, verdict_kind::not_run, "bwrap: no"},
      {{.report = {end::exec_failed, EACCES}},
       verdict_kind::cannot_run,
       "cannot run ./solver: Permission denied"},
      // The kernel killed the init at the memory limit: no report.
      {{.started = false, .failure = "no report", .limits = v1, .oom_kills = 1},
       verdict_kind::memory_limit,
       "peak 0.0 MB of the 256 MB limit, killed by the kernel at the limit"},
      {{.report = {.how = end::cpu_limit, .cpu_seconds = 2.004}, .output_over = true},
       verdict_kind::output_limit,
       "wrote more than the output limit"},
      {{.report = {.how = end::cpu_limit, .cpu_seconds = 2.004}},
       verdict_kind::timed_out,
       "CPU time 2.00 s reached the 2 s limit"},
      {{.report = {.how = end::signaled, .value = SIGXCPU}},
       verdict_kind::timed_out,
       "CPU time 2.00 s"},
      {{.report = {.how = end::exited, .cpu_seconds = 2.5}, .out = "[1]\n"},
       verdict_kind::timed_out,
       "CPU time 2.50 s"},
      {{.report = {.how = end::wall_limit, .cpu_seconds = 0.8, .wall_seconds = 6.01}},
       verdict_kind::timed_out,
       "wall time 6.0 s reached the 6 s limit (CPU 0.80 s): the machine may be busy, try a lower "
       "-j"},
      {{.report = {.how = end::signaled, .value = SIGXFSZ}},
       verdict_kind::output_limit,
       "wrote more than the output limit of 16777216 bytes"},
      {{.report = {.peak_bytes = near}, .output_over = true},
       verdict_kind::output_limit,
       "wrote more"},
      // Per process, the init ended the tree at the limit.
      {{.report = {.how = end::memory_limit, .peak_bytes = 300ll << 20}, .out = "[1]\n"},
       verdict_kind::memory_limit,
       "peak 300.0 MB of the 256 MB limit, its processes' memory summed"},
      // A child killed at the cgroup's limit, the answer right all the same.
      {{.report = {.peak_bytes = 256ll << 20}, .limits = v1, .oom_kills = 1, .out = "[1]\n"},
       verdict_kind::memory_limit,
       "peak 256.0 MB of the 256 MB limit, killed by the kernel at the limit"},
      {{.report = {.peak_bytes = near}, .out = "[1]\n"}, verdict_kind::passed, ""},
      // Reclaim at the limit is no failure.
      {{.report = {.peak_bytes = near}, .limits = v2, .limit_hits = 9, .out = "[1]\n"},
       verdict_kind::passed,
       ""},
      {{.report = {.how = end::exited, .value = 1, .peak_bytes = near},
        .limits = v2,
        .limit_hits = 2,
        .out = "[1]\n"},
       verdict_kind::memory_limit,
       "peak 200.0 MB of the 256 MB limit, allocation refused (exit status 1)"},
      // Per process, a failed run near the limit is taken for one at it.
      {{.report = {.how = end::signaled, .value = SIGSEGV, .peak_bytes = near}},
       verdict_kind::memory_limit,
       "peak 200.0 MB of the 256 MB limit (killed by SIGSEGV)"},
      {{.report = {.how = end::exited, .value = 1, .peak_bytes = near}, .out = "[1]\n"},
       verdict_kind::memory_limit,
       "peak 200.0 MB of the 256 MB limit (exit status 1)"},
      // With a cgroup the kernel says what memory did: a crash is a crash.
      {{.report = {.how = end::signaled, .value = SIGSEGV, .peak_bytes = near}, .limits = v1},
       verdict_kind::crashed,
       "killed by SIGSEGV"},
      {{.report = {.how = end::signaled, .value = SIGSEGV}},
       verdict_kind::crashed,
       "killed by SIGSEGV"},
      {{.report = {.how = end::exited, .value = 100}, .out = "[2]\n"},
       verdict_kind::wrong_status,
       "exit status 100, expected 0"},
      {{.out = "[2]\n", .err = "x"},
       verdict_kind::wrong_output,
       "standard output: row 1, column 1"},
      {{.out = "[1]\n", .err = "x"},
       verdict_kind::wrong_error_output,
       "standard error: expected nothing"},
  };
  for (const auto& c : cases) {
    verdict v = judge(c.run, want, limits, "./solver");
    EXPECT_EQ(v.kind, c.kind) << c.message;
    // rfind from position 0 finds only a match at the very start, so a row may give just the
    // beginning of the message. An empty one matches anything: for the passed rows the kind alone
    // is checked.
    EXPECT_EQ(v.message.rfind(c.message, 0), 0u) << v.message;
  }
}

TEST(Verdict, EachKindHasOneNameThatReadsBack) {
  std::set<std::string> names;
  // Counts through the enumerators by value, from passed at 0, so a new kind placed before
  // wrong_error_output is covered without a change here.
  for (int k = 0; k <= static_cast<int>(verdict_kind::wrong_error_output); ++k) {
    auto kind = static_cast<verdict_kind>(k);
    // Starts as passed, so for every other kind a parse that returns true without setting it shows
    // up in the comparison below.
    verdict_kind back = verdict_kind::passed;
    // A kind without a row in the table is named "?", which does not parse, so the test stops
    // here.
    ASSERT_TRUE(parse_kind(kind_name(kind), &back)) << kind_name(kind);
    EXPECT_EQ(back, kind);
    // The second of the pair is false when the name was already in the set, that is, when two
    // kinds share it.
    EXPECT_TRUE(names.insert(kind_name(kind)).second) << kind_name(kind);
  }
  verdict_kind unused;
  // Near misses: empty, a trailing space, a capital, an underscore for the hyphen. Names must
  // match exactly.
  for (const char* bad : {"", "passed ", "Passed", "wrong_output"}) {
    EXPECT_FALSE(parse_kind(bad, &unused)) << bad;
  }
}

}  // namespace
