/*
 * Checks mode selection over a table of command lines, and the help and notice texts by comparing
 * them whole, so that any changed word or line break fails.
 */
#include "main/mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help_text.h"

using namespace mxcalc;

namespace {

// An empty vector gives argc 0 and a data pointer that must not be read, so this also checks that
// select_mode looks at argc first.
mode select(std::vector<const char*> argv) {
  return select_mode(static_cast<int>(argv.size()), argv.data());
}

// The last row gathers near misses of both options; its bare "generate" shows that the word
// selects the generator in the program name but not as an argument.
TEST(SelectMode, NameAndArgumentsSetFlagsThatOnlyAccumulate) {
  struct {
    std::vector<const char*> argv;
    mode expected;
  } cases[] = {
      {{"mxcalc"}, mode::solve},
      {{}, mode::solve},  // no program name at all counts as an empty one
      {{""}, mode::solve},
      {{"generate"}, mode::generate},
      {{"/usr/local/bin/mxcalc-generator"}, mode::generate},
      {{"/home/u/generated/mxcalc"}, mode::generate},
      {{"Generator"}, mode::solve},
      {{"GENERATE"}, mode::solve},
      {{"mxcalc", "-generate"}, mode::generate},
      {{"mxcalc", "x", "-generate", "y"}, mode::generate},
      {{"mxcalc", "-generate", "-generate"}, mode::generate},
      {{"mxcalc", "-h"}, mode::help},
      {{"mxcalc", "-h", "-h"}, mode::help},
      {{"mxcalc", "-h", "-generate"}, mode::help},
      {{"mxcalc", "-generate", "-h"}, mode::help},
      {{"generate", "-h"}, mode::help},
      {{"mxcalc", "-help", "--h", "-H", "--generate", "-generate=1", "generate", ""}, mode::solve},
  };
  for (const auto& c : cases) {
    std::string trace;
    // The quotes make an empty argument visible in a failure message.
    for (const char* a : c.argv) trace += std::string("'") + a + "' ";
    SCOPED_TRACE(trace);
    EXPECT_EQ(select(c.argv), c.expected);
  }
}

TEST(Help, IsTenLinesWithTheProgramNameInTheFourth) {
  string_sink err;
  write_help(err.sink, "./mxcalc");
  EXPECT_EQ(err.str(), mxcalc_test::expected_help("./mxcalc"));
}

TEST(Help, GeneratorNoticeNamesTheAssignment) {
  string_sink err;
  write_generator_notice(err.sink);
  EXPECT_EQ(err.str(), "Generate a random instance for HW41k\n");
}

}  // namespace
