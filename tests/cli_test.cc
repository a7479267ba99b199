// The real binary, started through links and paths: the program name and the
// arguments choose the mode; the streams and the exit status show it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "generator/generator.h"
#include "help_text.h"
#include "run_binary.h"

using namespace mxcalc_test;

namespace {

const std::string notice = "Generate a random instance for HW41k\n";
const std::string invalid_message = "Error: Chybny vstup!\n";
const std::string some_input = "A=[1]\n\nA\n";

enum expect { solver, generator, help };

TEST(Cli, ModeFromProgramNameAndArguments) {
  std::string dir = make_temp_dir();
  mkdir((dir + "/generated").c_str(), 0755);
  for (const char* link : {"mxcalc", "generate", "mxcalc-generator", "generated/mxcalc",
                           "Generator", "GENERATE"}) {
    std::string path = dir + "/" + link;
    ASSERT_EQ(symlink(binary_path().c_str(), path.c_str()), 0) << path;
  }
  struct {
    std::string name;
    std::vector<std::string> args;
    expect mode;
  } cases[] = {
      {"mxcalc", {}, solver},
      {"generate", {}, generator},
      {"mxcalc-generator", {}, generator},
      {"generated/mxcalc", {}, generator},
      {"Generator", {}, solver},
      {"GENERATE", {}, solver},
      {"mxcalc", {"-generate"}, generator},
      {"mxcalc", {"a", "-generate", "b"}, generator},
      {"mxcalc", {"-generate", "-generate"}, generator},
      {"mxcalc", {"-h"}, help},
      {"mxcalc", {"-h", "-h"}, help},
      {"mxcalc", {"-h", "-generate"}, help},
      {"mxcalc", {"-generate", "-h"}, help},
      {"generate", {"-h"}, help},
      {"mxcalc", {"-help", "--h", "-H", "--generate", "-generate=1", "generate", ""}, solver},
  };
  for (const auto& c : cases) {
    std::string path = dir + "/" + c.name;
    std::vector<std::string> argv{path};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(c.name + " with " + std::to_string(c.args.size()) + " arguments");
    process_result r = run_binary(path, argv, some_input);
    EXPECT_EQ(r.status, 0);
    switch (c.mode) {
      case solver:
        EXPECT_EQ(r.out, "[1]\n");
        EXPECT_EQ(r.err, "");
        break;
      case generator:
        EXPECT_EQ(r.err, notice);
        EXPECT_NE(r.out.find("\n\n"), std::string::npos);
        EXPECT_EQ(r.stdin_offset, 0) << "the generator leaves standard input unread";
        break;
      case help:
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, expected_help(path));
        EXPECT_EQ(r.stdin_offset, 0) << "help leaves standard input unread";
        break;
    }
  }
}

TEST(Cli, HelpTextByteForByte) {
  process_result r = run_binary(binary_path(), {"./mxcalc", "-h"}, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, expected_help("./mxcalc"));
}

long long realtime_ns() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

std::string instance_for_seed(unsigned seed) {
  std::srand(seed);
  mxcalc::draw_source draws = mxcalc::platform_rand();
  mxcalc::string_sink out;
  mxcalc::generate_bonus(draws, out.sink);
  return out.str();
}

// The seed is the nanoseconds of the clock when the program starts: it lies
// between the readings taken before and after the run, and the instance must
// be the one that rand gives for one of them.
TEST(Cli, GeneratorWritesTheInstanceOfItsClockSeed) {
  long long before = realtime_ns();
  process_result r = run_binary(binary_path(), {"mxcalc", "-generate"}, "");
  long long after = realtime_ns();
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.err, notice);
  ASSERT_LT(after - before, 2000000000LL);
  bool found = false;
  for (long long t = before; t <= after && !found; ++t) {
    found = instance_for_seed(static_cast<unsigned>(t % 1000000000LL)) == r.out;
  }
  EXPECT_TRUE(found) << "no seed between the clock readings gives:\n" << r.out;
}

}  // namespace
