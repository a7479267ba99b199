// A TAP report's test lines: a failure's carries its verdict and message,
// a '#' in it escaped so that no harness takes it for a directive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cases/report/reports.h"

using namespace mxcalc_cases;

namespace {

TEST(TapReport, AFailuresLineSaysWhy) {
  report_header header;
  std::vector<case_report> cases(3);
  cases[0].name = "001";
  cases[1].name = "002";
  cases[1].result = {verdict_kind::wrong_output, "standard output: byte 3: expected \"#1\""};
  cases[2].name = "003";
  cases[2].result = {verdict_kind::crashed, "killed by SIGSEGV"};
  std::string tap = tap_report(header, cases);
  for (const char* line :
       {"\nok 1 - 001\n",
        "\nnot ok 2 - 002 wrong-output: standard output: byte 3: expected \"\\#1\"\n",
        "\nnot ok 3 - 003 crashed: killed by SIGSEGV\n"}) {
    EXPECT_NE(tap.find(line), std::string::npos) << line << "\n" << tap;
  }
}

}  // namespace
