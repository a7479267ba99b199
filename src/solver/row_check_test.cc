// The row check must accept and count exactly as the full reader does: both
// read the same bodies, from one block and from bytes handed out one by one.
#include "solver/row_check.h"

#include <gtest/gtest.h>

#include "kernel_rows.h"

#include <random>
#include <string>

#include "solve_driver.h"
#include "solver/solve.h"
#include "solver/status.h"

using namespace mxcalc;

namespace {

struct RowCheck : mxcalc_test::KernelRowTest {};
MXCALC_ON_EVERY_KERNEL_ROW(RowCheck);

// The outcome of the full reader on "A=[" + body + "\n\nA\n": "[]" shape or
// status, compared through the solver's own output.
std::string full_reader_shape(const std::string& body) {
  mxcalc_test::run_result r = mxcalc_test::run_solve("A=[" + body + "\n\nA\n");
  if (r.status != 0) return "invalid";
  int rows =
      r.out == "[]\n" ? 0 : 1 + static_cast<int>(std::count(r.out.begin(), r.out.end(), ';'));
  std::string first_row = r.out.substr(1, r.out.find_first_of(";]") - 1);
  int cols = first_row.empty()
                 ? 0
                 : 1 + static_cast<int>(std::count(first_row.begin(), first_row.end(), ' '));
  return std::to_string(rows) + "x" + std::to_string(cols);
}

std::string checked_shape(const std::string& body, size_t chunk) {
  std::string text = body + "\n";
  mxcalc_test::trickle_source in(text, chunk);
  int64_t cols = 0, rows = 0;
  if (check_rows(in.src, &cols, &rows) != status_ok) return "invalid";
  if (next_byte(in.src) != '\n') return "invalid";  // the body must end at its ']'
  if (cols == 0) rows = 0;
  return std::to_string(rows) + "x" + std::to_string(cols);
}

TEST_P(RowCheck, AgreesWithTheFullReader) {
  const char* bodies[] = {
      "1 2]",
      "1 2; 3 4]",
      "]",
      " ]",
      ";]",
      ";;]",
      ";1]",
      "1 2;]",
      "1 2;;3 4]",
      "1-2]",
      "+7]",
      "007]",
      "1 -]",
      "1 - 2]",
      "+-1]",
      "1,2]",
      "1 2x]",
      "1 2; 3]",
      "1; 2 3]",
      "\v\f\r1\r\n\t2 ;\r3\n4\n]",
      "-2147483648 99999999999999 0000000000000001]",
      "1+2-3+4-5+6-7+8-9]",
      "12345678;87654321;11111111]",
      "1 2 3 4 5 6 7 8 9 10 11 12 13]",
      "        -1        +2        ]",
      "1\x80]",
      "1 2",
      "1 2;",
      "-",
      "1-",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(testing::PrintToString(std::string(body)));
    std::string expected = full_reader_shape(body);
    for (size_t chunk : {size_t{1000}, size_t{1}, size_t{3}, size_t{9}}) {
      EXPECT_EQ(checked_shape(body, chunk), expected) << "chunk " << chunk;
    }
  }
}

TEST_P(RowCheck, AgreesWithTheFullReaderOnRandomBodies) {
  std::mt19937 rng(17);
  const std::string alphabet = "0123456789  +-;;\t\n\r]x";
  for (int i = 0; i < 20000; ++i) {
    std::string body;
    size_t length = rng() % 40;
    for (size_t j = 0; j < length; ++j) body += alphabet[rng() % alphabet.size()];
    if (rng() % 2) body += ']';
    size_t close = body.find(']');
    if (close != std::string::npos) body.resize(close + 1);  // both stop at the first ']'
    SCOPED_TRACE(testing::PrintToString(body));
    std::string expected = full_reader_shape(body);
    ASSERT_EQ(checked_shape(body, 1000), expected);
    ASSERT_EQ(checked_shape(body, 1 + rng() % 9), expected);
  }
}

}  // namespace
