// Every scanner that classifies 64-byte chunks, with each tricky token at
// every offset of a line from 0 to 160: the chunk read (rows of long
// numbers, and of short ones in groups), the dense-chunk loop (rows of short
// numbers, the dense reads on from the first chunk), and the row check of a
// later definition of a known
// name, which is checked but not kept. Each line is solved as a kept
// definition and as a checked-only one, and the whole outcome compared with
// the reference model, on every kernel row this machine has.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kernel_rows.h"
#include "reference_model.h"
#include "solve_driver.h"
#include "solver/chunk_read.h"

using namespace mxcalc_test;

namespace {

struct ChunkScanners : KernelRowTest {};
MXCALC_ON_EVERY_KERNEL_ROW(ChunkScanners);

// Each token goes into the line whole, after a blank or glued to the number
// before it, and with a blank after it.
const std::vector<std::string> tokens = {
    "-",
    "+",
    "- 5",
    "+\t5",
    "-]",
    ";",
    "; ;",
    "x",
    "\t\t\t",
    "7",
    "-0000000009",
    "+123456789012",
    "-00000000000000017",
    "1234567890123456",
    "12345678901234567",
    "-4294967296",
    "4294967297",
};

// The filler's numbers and the joins between them, from one of a few
// seeds: seed 0 is numbers one space apart; the others draw numbers of one to
// three digits (or long ones) and joins of every kind: blanks of any width,
// tabs, signs with no blank ("1-2+3"), so that the chunks' own cuts (through
// their last blank, after whole groups) fall everywhere around the token.
struct filler {
  uint32_t state;
  bool long_numbers;
  bool plain = state == 0;
  uint32_t next() {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  }
  std::string number() {
    if (long_numbers) return std::to_string(10000000 + next() % 90000000);
    uint32_t digits = plain ? 2 : 1 + next() % 3;
    return std::to_string(next() % (digits == 1 ? 10 : digits == 2 ? 100 : 1000));
  }
  std::string join() {
    static const char* joins[] = {" ", " ", "\t", "  ", "-", "+", " -", " +", "   ", " \t "};
    return plain ? " " : joins[next() % 10];
  }
};
constexpr uint32_t filler_seeds[] = {0, 1, 2};

// A line of values: a lead, filler up to offset, the token, filler after it.
// Glued, the token follows the filler's last byte, a digit often ("12-").
std::string line_with(const std::string& token, size_t offset, bool long_numbers, uint32_t seed,
                      bool glued) {
  filler f{seed, long_numbers};
  // A hundred numbers first: a kept definition's buffer has grown by then,
  // so that the chunk reads run on without a pause for room.
  std::string lead;
  for (int i = 0; i < 100; ++i) lead += f.number() + f.join();
  if (lead.back() == '-' || lead.back() == '+') lead += ' ';
  std::string before, after;
  while (before.size() < offset) before += f.number() + f.join();
  before.resize(offset);
  if (!before.empty() && (before.back() == '-' || before.back() == '+' || !glued)) {
    before.back() = ' ';
  }
  while (after.size() < 160) after += (after.empty() ? " " : f.join()) + f.number();
  return lead + before + (glued ? "" : " ") + token + after;
}

// The inputs: the line kept (its own matrix, printed), and the line once and
// twice as the rows of a later definition of A, checked only (A=[1] is
// printed when they are valid).
std::vector<std::string> inputs_of(const std::string& line) {
  return {"A=[" + line + "]\n\nA\n", "A=[1]\nA=[" + line + "]\n\nA\n",
          "A=[1]\nA=[" + line + "; " + line + "]\n\nA\n"};
}

void every_offset(bool long_filler) {
  size_t mismatches = 0;
  for (const std::string& token : tokens) {
    for (size_t offset = 0; offset <= 160; ++offset) {
      for (uint32_t seed : filler_seeds) {
        for (bool glued : {false, true}) {
          std::string line = line_with(token, offset, long_filler, seed, glued);
          for (const std::string& input : inputs_of(line)) {
            run_result want = reference_solve(input), got = run_solve(input);
            if (got != want && ++mismatches <= 5) {
              ADD_FAILURE() << "token \"" << token << "\" at " << offset << ": " << input
                            << "\ngot " << got.status << " " << got.out << got.err << "want "
                            << want.status << " " << want.out << want.err;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

// Rows of long numbers: the chunk read's blocks and groups, and the row
// check's chunks, around every token.
TEST_P(ChunkScanners, LongNumbersAroundEveryTokenAtEveryOffset) {
  every_offset(true);
}

// Rows of short numbers with the dense reads off: the chunk read's groups of
// short numbers, and the row check's chunks, around every token.
TEST_P(ChunkScanners, ShortNumbersInGroupsAroundEveryTokenAtEveryOffset) {
  mxcalc::set_chunks_before_dense_reads(1 << 30);
  every_offset(false);
  mxcalc::set_chunks_before_dense_reads(mxcalc::default_chunks_before_dense_reads);
}

// Rows of short numbers with the dense reads on from the first chunk: the
// dense-chunk loop, and the row check's chunks, around every token.
TEST_P(ChunkScanners, ShortNumbersAroundEveryTokenAtEveryOffset) {
  mxcalc::set_chunks_before_dense_reads(0);
  every_offset(false);
  mxcalc::set_chunks_before_dense_reads(mxcalc::default_chunks_before_dense_reads);
}

}  // namespace
