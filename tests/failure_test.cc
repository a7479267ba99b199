// Failures of the system and of memory, planted through the seams: every one
// ends in status 1 and one "Error: " line, never in a result that claims more
// than was read or written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "fake_fd.h"
#include "generator/generator.h"
#include "io/fd_io.h"
#include "scripted_draws.h"
#include "solve_driver.h"
#include "solver/kernel_table.h"
#include "solver/matrix.h"

using namespace mxcalc;
using namespace mxcalc_test;

namespace {

// Big enough for several reads and writes, small enough to run often: a
// 12 x 12 product and a sum, about 1.5 KB of result.
std::string instance() {
  std::string row, text = "A=[";
  for (int r = 0; r < 12; ++r) {
    if (r > 0) text += "; ";
    for (int c = 0; c < 12; ++c) text += std::to_string(1000003 * (r + 1) - 70001 * c) + " ";
  }
  return text + "]\nB=[-1 2; 3 4]\n\nA*A - A + A*A*A\n- A\n";
}

// The solver on the fake fds: out is what the fake's writes took.
run_result solve_on_fake_fds(const fake_fd_plan& plan) {
  reset_fake_fd(plan);
  auto reader = std::make_unique<fd_reader>();
  auto writer = std::make_unique<fd_writer>();
  byte_source in = fd_source(*reader, 0, fake_fd_calls());
  output_sink out = fd_sink(*writer, 1, fake_fd_calls());
  string_sink err;
  int status = solve(in, out, err.sink);
  return {status, fake_fd().output, err.str()};
}

TEST(FdFailures, EachFailurePointGivesStatusOneAndItsMessage) {
  const std::string input = instance();
  const std::string result = run_solve(input).out;
  ASSERT_GT(result.size(), 1000u);
  struct {
    const char* what;
    fake_fd_plan plan;
    run_result expected;
  } cases[] = {
      {"first read", {.input = input, .fail_read_at = 1}, {1, "", read_failure(EIO)}},
      {"a read in the expression",
       {.input = input, .read_chunk = 100, .fail_read_at = 12},
       {1, "", read_failure(EIO)}},
      {"the read that would see the end",
       {.input = input,
        .read_chunk = 100,
        .fail_read_at = static_cast<int>(input.size() / 100) + 2},
       {1, "", read_failure(EIO)}},
      {"a directory",
       {.input = input, .fail_read_at = 1, .read_errno = EISDIR},
       {1, "", read_failure(EISDIR)}},
      {"a closed stdin",
       {.input = input, .fail_read_at = 1, .read_errno = EBADF},
       {1, "", read_failure(EBADF)}},
      {"a failed poll while reading",
       {.input = input, .fail_poll_at = 1, .interrupt_every = 2},
       {1, "", read_failure(ENOMEM)}},
      {"a full disk", {.input = input, .fail_write_at = 1}, {1, "", write_failure(ENOSPC)}},
      {"a reader gone, SIGPIPE ignored",
       {.input = input, .fail_write_at = 1, .write_errno = EPIPE},
       {1, "", write_failure(EPIPE)}},
      {"a write after a part went out",
       {.input = input, .write_chunk = 100, .fail_write_at = 4},
       {1, result.substr(0, 300), write_failure(ENOSPC)}},
      {"the last write",
       {.input = input,
        .write_chunk = 100,
        .fail_write_at = static_cast<int>(result.size() / 100) + 1},
       {1, result.substr(0, result.size() / 100 * 100), write_failure(ENOSPC)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(solve_on_fake_fds(c.plan), c.expected);
  }
}

TEST(FdFailures, InterruptsAndWouldBlockChangeNothing) {
  const std::string input = instance();
  const run_result expected = run_solve(input);
  for (int every : {2, 3, 7}) {
    for (size_t chunk : {size_t{1}, size_t{5}, size_t{100}}) {
      SCOPED_TRACE("every " + std::to_string(every) + ", chunk " + std::to_string(chunk));
      EXPECT_EQ(solve_on_fake_fds({.input = input,
                                   .read_chunk = chunk,
                                   .write_chunk = chunk,
                                   .fail_poll_at = 2,
                                   .poll_errno = EINTR,
                                   .interrupt_every = every}),
                expected);
      EXPECT_GT(fake_fd().would_blocks, 0);
      EXPECT_EQ(fake_fd().retries_without_poll, 0) << "EAGAIN must wait in poll";
    }
  }
}

TEST(FdFailures, TheGeneratorsLostOutputIsStatusOne) {
  for (int fail_at : {1, 2}) {
    SCOPED_TRACE(fail_at);
    reset_fake_fd({.write_chunk = 10, .fail_write_at = fail_at, .write_errno = EPIPE});
    auto writer = std::make_unique<fd_writer>();
    output_sink out = fd_sink(*writer, 1, fake_fd_calls());
    string_sink err;
    scripted_draws script{{}, 150};
    draw_source draws = script.source();
    generate_bonus(draws, out);
    EXPECT_EQ(finish_output(out, err.sink), 1);
    EXPECT_EQ(err.str(), write_failure(EPIPE));
    EXPECT_EQ(fake_fd().output.size(), 10u * (fail_at - 1)) << "only what went out first";
  }
}

// Counts the solver's allocations, and fails the one it is told to.
int64_t allocations = 0;
int64_t fail_allocation_at = 0;

void* counting_realloc(void* data, size_t bytes) {
  if (++allocations == fail_allocation_at) return nullptr;
  return std::realloc(data, bytes);
}

int64_t aligned_allocations = 0;

void* counting_aligned_alloc(size_t alignment, size_t bytes) {
  ++aligned_allocations;
  if (++allocations == fail_allocation_at) return nullptr;
  return std::aligned_alloc(alignment, bytes);
}

struct AllocationFailures : ::testing::Test {
  void SetUp() override {
    saved = solver_realloc;
    saved_aligned = solver_aligned_alloc;
    solver_realloc = counting_realloc;
    solver_aligned_alloc = counting_aligned_alloc;
    allocations = fail_allocation_at = 0;
  }
  void TearDown() override {
    solver_realloc = saved;
    solver_aligned_alloc = saved_aligned;
  }
  void* (*saved)(void*, size_t) = nullptr;
  void* (*saved_aligned)(size_t, size_t) = nullptr;
};

TEST_F(AllocationFailures, EveryFailedAllocationIsOutOfMemory) {
  // Rows that outgrow the element buffer, more names than the table's first
  // eight entries, a product of five factors (the third and fourth are
  // multiplied as a pair) and a negated term.
  std::string input;
  for (char name = 'A'; name <= 'K'; ++name) {
    input += std::string(1, name) + "=[";
    for (int i = 0; i < 40; ++i) input += std::to_string(i * (name - '@')) + (i == 19 ? ";" : " ");
    input += "]\n";
  }
  input += "Z=[";
  for (int i = 0; i < 40; ++i) input += std::to_string(i) + (i == 39 ? "" : i % 2 ? "; " : " ");
  input += "]\n\nB - A*Z*A*Z*A - C\n";
  const run_result expected = run_solve(input);
  ASSERT_EQ(expected.status, 0);
  const int64_t total = allocations;
  ASSERT_GT(total, 11 * 3) << "each definition's row grows its buffer";
  for (fail_allocation_at = 1; fail_allocation_at <= total; ++fail_allocation_at) {
    SCOPED_TRACE(fail_allocation_at);
    allocations = 0;
    EXPECT_EQ(run_solve(input), out_of_memory);
  }
}

// The buffers a large product takes for itself (the packed panel, the 16-bit
// copies) come through the same allocator: where one cannot be had the
// product takes a plainer path or the run is out of memory, never a wrong
// result, on every kernel row.
TEST_F(AllocationFailures, AProductsOwnBuffersFailingNeverChangeItsResult) {
  std::string input;
  for (char name : {'A', 'B'}) {
    input += std::string(1, name) + "=[";
    for (int r = 0; r < 70; ++r) {
      for (int c = 0; c < 70; ++c)
        input += std::to_string((r * 7 + c * (name - '@')) % 90 - 45) + " ";
      input += r == 69 ? "]\n" : ";";
    }
  }
  input += "\nA*B\n";
  for (const mxcalc::kernel_row* row : mxcalc::available_kernel_rows()) {
    SCOPED_TRACE(row->name);
    std::string before = mxcalc::kernels().name;
    mxcalc::use_kernel_row(row->name);
    fail_allocation_at = 0;
    allocations = 0;
    const run_result expected = run_solve(input);
    ASSERT_EQ(expected.status, 0);
    const int64_t total = allocations;
    for (fail_allocation_at = 1; fail_allocation_at <= total; ++fail_allocation_at) {
      SCOPED_TRACE(fail_allocation_at);
      allocations = 0;
      run_result got = run_solve(input);
      EXPECT_TRUE(got == expected || got == out_of_memory) << got.status << " " << got.out;
    }
    mxcalc::use_kernel_row(before);
  }
}

TEST_F(AllocationFailures, EveryFailedAllocationOfSixteenBitDefinitionsIsOutOfMemory) {
  // Kept in 16 bits from the first growth, three values staged at a time: the
  // narrow buffers grow, E widens at its last value, and each name widens
  // where it is first used in arithmetic, B only once the second term comes.
  narrow_definitions narrow(0, 3);
  std::string input;
  for (char name = 'A'; name <= 'E'; ++name) {
    input += std::string(1, name) + "=[";
    for (int i = 0; i < 36; ++i) {
      int value = name == 'E' && i == 35 ? 70000 : i * (name - '@') - 40;
      input += std::to_string(value) + (i == 35 ? "" : i % 6 == 5 ? "; " : " ");
    }
    input += "]\n";
  }
  for (const char* expression : {"B - A*C*A + E - D\n", "A\n"}) {
    SCOPED_TRACE(expression);
    const std::string text = input + "\n" + expression;
    allocations = fail_allocation_at = 0;
    const run_result expected = run_solve(text);
    ASSERT_EQ(expected.status, 0);
    const int64_t total = allocations;
    for (fail_allocation_at = 1; fail_allocation_at <= total; ++fail_allocation_at) {
      SCOPED_TRACE(fail_allocation_at);
      allocations = 0;
      EXPECT_EQ(run_solve(text), out_of_memory);
    }
  }
}

TEST_F(AllocationFailures, LargeResultsAndFactorsThatCannotBeHadAreOutOfMemory) {
  // 512 x 512: a sum and a product's result are each a mebibyte, the size
  // from which buffers come in whole huge pages; a product also copies its
  // left factor into 16 bits.
  std::string input;
  for (char name : {'A', 'B'}) {
    input += std::string(1, name) + "=[";
    for (int r = 0; r < 512; ++r) {
      if (r > 0) input += "; ";
      for (int c = 0; c < 512; ++c) {
        if (c > 0) input += ' ';
        input += std::to_string((r * c + name) % 97);
      }
    }
    input += "]\n";
  }
  for (const char* expression : {"A+B", "A*B", "B-A*B"}) {
    SCOPED_TRACE(expression);
    const std::string text = input + "\n" + expression + "\n";
    allocations = fail_allocation_at = aligned_allocations = 0;
    const run_result expected = run_solve(text);
    ASSERT_EQ(expected.status, 0);
    ASSERT_GT(aligned_allocations, 0) << "the result's buffer is a large one";
    const int64_t total = allocations;
    for (fail_allocation_at = total - 2; fail_allocation_at <= total; ++fail_allocation_at) {
      SCOPED_TRACE(fail_allocation_at);
      allocations = 0;
      run_result failed = run_solve(text);
      // A 16-bit copy that cannot be had leaves the product to the plain
      // kernel: the same result. Any other failure is out of memory.
      if (failed.status == 0) {
        EXPECT_EQ(failed.out, expected.out);
      } else {
        EXPECT_EQ(failed, out_of_memory);
      }
    }
  }
}

TEST_F(AllocationFailures, ARowThatCannotGrowIsOutOfMemoryNotInvalid) {
  std::string row(2000, ' ');
  for (size_t i = 0; i < row.size(); i += 2) row[i] = '7';
  for (int64_t at : {2, 3, 5}) {  // growths to 16, 32, 128 values
    SCOPED_TRACE(at);
    allocations = 0;
    fail_allocation_at = at;
    EXPECT_EQ(run_solve("A=[" + row + "]\n\nA\n"), out_of_memory);
  }
}

}  // namespace
