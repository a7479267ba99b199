// The solver through the real binary: streams, exit statuses, big inputs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "reference_model.h"
#include "run_binary.h"

using namespace mxcalc_test;

namespace {

TEST(SolverCli, StreamsAndExitStatus) {
  struct {
    std::string input;
    run_result expected;
  } cases[] = {
      {"A=[1 2; 3 4]\nB=[0 1; 1 0]\n\nA*B-A\n", solved("[1 -1; 1 -1]\n")},
      {"A=[]\n\nA\n", solved("[]\n")},
      {"A=[1]\n\nA+", invalid},
      {"A=[1]\n\nB\n", invalid},
      {"", invalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(streams(run_binary(binary_path(), {"mxcalc"}, c.input)), c.expected);
  }
}

TEST(SolverCli, GeneratedInstancesSolveAsTheReferenceDoes) {
  for (int i = 0; i < 20; ++i) {
    process_result gen = run_binary(binary_path(), {"mxcalc", "-generate"}, "");
    ASSERT_EQ(gen.status, 0);
    process_result r = run_binary(binary_path(), {"mxcalc"}, gen.out);
    EXPECT_EQ(streams(r), reference_solve(gen.out)) << gen.out;
  }
}

// A 600000 x 1 times 1 x 600000 product needs 1.4 TB: more than any
// allocator grants, and far beyond the address-space limit set here.
TEST(SolverCli, AProductTooLargeForMemoryEndsWithTheMemoryMessage) {
  // The in-process AllocationFailures tests cover the path everywhere; this
  // run needs an address-space limit that the system enforces.
  if (emulated_build()) GTEST_SKIP() << "the emulator needs more address space than the limit";
#if defined(__APPLE__)
  GTEST_SKIP() << "macOS does not enforce RLIMIT_AS";
#endif
  std::string input = "A=[1";
  for (int i = 1; i < 600000; ++i) input += ";1";
  input += "]\nB=[1";
  for (int i = 1; i < 600000; ++i) input += " 1";
  input += "]\n\nA*B\n";
  // Under the sanitizers the allocator must answer null instead of aborting.
  std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
  setenv("ASAN_OPTIONS", (asan + ":allocator_may_return_null=1").c_str(), 1);
  long limit = sanitized_build() ? 0 : 512L << 20;
  process_result r = run_binary(binary_path(), {"mxcalc"}, input, limit);
  setenv("ASAN_OPTIONS", asan.c_str(), 1);
  if (sanitized_build() && r.err.rfind("==", 0) == 0) {
    r.err.erase(0, r.err.find('\n') + 1);  // its warning
  }
  EXPECT_EQ(streams(r), out_of_memory);
}

}  // namespace
