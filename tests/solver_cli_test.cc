// The solver through the real binary: streams, exit statuses, big inputs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "reference_model.h"
#include "run_binary.h"

using namespace mxcalc_test;

namespace {

const std::string invalid_message = "Error: Chybny vstup!\n";

TEST(SolverCli, StreamsAndExitStatus) {
  struct {
    std::string input;
    int status;
    std::string out, err;
  } cases[] = {
      {"A=[1 2; 3 4]\nB=[0 1; 1 0]\n\nA*B-A\n", 0, "[1 -1; 1 -1]\n", ""},
      {"A=[]\n\nA\n", 0, "[]\n", ""},
      {"A=[1]\n\nA+", 100, "", invalid_message},
      {"A=[1]\n\nB\n", 100, "", invalid_message},
      {"", 100, "", invalid_message},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    process_result r = run_binary(binary_path(), {"mxcalc"}, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(SolverCli, GeneratedInstancesSolveAsTheReferenceDoes) {
  for (int i = 0; i < 20; ++i) {
    process_result gen = run_binary(binary_path(), {"mxcalc", "-generate"}, "");
    ASSERT_EQ(gen.status, 0);
    process_result r = run_binary(binary_path(), {"mxcalc"}, gen.out);
    run_result expected = reference_solve(gen.out);
    EXPECT_EQ(r.status, expected.status) << gen.out;
    EXPECT_EQ(r.out, expected.out) << gen.out;
    EXPECT_EQ(r.err, expected.err) << gen.out;
  }
}

// A 600000 x 1 times 1 x 600000 product needs 1.4 TB: more than any
// allocator grants, and far beyond the address-space limit set here.
TEST(SolverCli, AProductTooLargeForMemoryEndsWithTheMemoryMessage) {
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
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  std::string err = r.err;
  if (sanitized_build() && err.rfind("==", 0) == 0)
    err.erase(0, err.find('\n') + 1);  // its warning
  EXPECT_EQ(err, "Error: out of memory\n");
}

}  // namespace
