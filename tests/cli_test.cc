// The real binary, started through links and paths: the program name and the
// arguments choose the mode; the streams and the exit status show it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "generator/generator.h"
#include "generator/instance_of_seed.h"
#include "help_text.h"
#include "run_binary.h"

using namespace mxcalc_test;

namespace {

const std::string notice = "Generate a random instance for HW41k\n";
const std::string some_input = "A=[1]\n\nA\n";

enum expect { solver, generator, help };

TEST(Cli, ModeFromProgramNameAndArguments) {
  temp_dir tmp;
  const std::string& dir = tmp.path;
  mkdir((dir + "/generated").c_str(), 0755);
  for (const char* link :
       {"mxcalc", "generate", "mxcalc-generator", "generated/mxcalc", "Generator", "GENERATE"}) {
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
        EXPECT_EQ(streams(r), solved("[1]\n"));
        break;
      case generator:
        EXPECT_EQ(r.err, notice);
        EXPECT_NE(r.out.find("\n\n"), std::string::npos);
        EXPECT_EQ(r.stdin_offset, 0) << "the generator leaves standard input unread";
        break;
      case help:
        EXPECT_EQ(streams(r), (run_result{0, "", expected_help(path)}));
        EXPECT_EQ(r.stdin_offset, 0) << "help leaves standard input unread";
        break;
    }
  }
}

TEST(Cli, HelpTextByteForByte) {
  process_result r = run_binary(binary_path(), {"./mxcalc", "-h"}, "");
  EXPECT_EQ(streams(r), (run_result{0, "", expected_help("./mxcalc")}));
}

long long realtime_ns() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// The first matrix's shape and first value, from draws 27 to 29 of a seed:
// a cheap test that rules out almost every wrong seed.
struct first_matrix {
  int rows = 0, cols = 0, value = 0;
  bool operator==(const first_matrix&) const = default;
};

first_matrix first_matrix_of_seed(unsigned seed) {
  std::srand(seed);
  for (int i = 0; i < 26; ++i) std::rand();  // the names, then the number of steps
  first_matrix m;
  m.rows = std::rand() % 10 + 1;
  m.cols = std::rand() % 10 + 1;
  m.value = std::rand() % 100 - 50;
  return m;
}

first_matrix first_matrix_of_text(const std::string& instance) {
  std::string line = instance.substr(0, instance.find('\n'));
  first_matrix m;
  m.rows = 1 + static_cast<int>(std::count(line.begin(), line.end(), ';'));
  std::string first_row = line.substr(3, line.find_first_of(";]") - 3);
  m.cols = 1 + static_cast<int>(std::count(first_row.begin(), first_row.end(), ' '));
  m.value = std::atoi(first_row.c_str());
  return m;
}

// The seed is the nanoseconds of the clock when the program starts: it lies
// between the readings taken before and after the run, and the instance must
// be the one that rand gives for one of them. The search runs back from the
// end, since start-up takes longer than generating and exiting.
TEST(Cli, GeneratorWritesTheInstanceOfItsClockSeed) {
  long long before = realtime_ns();
  process_result r = run_binary(binary_path(), {"mxcalc", "-generate"}, "");
  long long after = realtime_ns();
  ASSERT_EQ(r.status, 0);
  ASSERT_EQ(r.err, notice);
  ASSERT_LT(after - before, 2000000000LL);
  bool found = false;
  first_matrix wanted = first_matrix_of_text(r.out);
  for (long long t = after; t >= before && !found; --t) {
    unsigned seed = static_cast<unsigned>(t % 1000000000LL);
    found = first_matrix_of_seed(seed) == wanted && mxcalc::instance_of_seed(seed) == r.out;
  }
  EXPECT_TRUE(found) << "no seed between the clock readings gives:\n" << r.out;
}

}  // namespace
