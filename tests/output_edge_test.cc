// The output's last partial block: results whose printed size is a whole
// number of the file sink's blocks, one byte short of it or one past, and a
// result of megabytes that ends mid-block, written through the real
// descriptors (a pipe and a regular file) on every kernel row and by the
// binary itself, must come out whole; and a lost final write is status 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "fake_fd.h"
#include "io/fd_io.h"
#include "kernel_rows.h"
#include "reference_model.h"
#include "run_binary.h"
#include "solver/solve.h"
#include "test_support.h"

namespace mxcalc_test {
namespace {

using mxcalc::fd_write_block;

// "A=[...]\n\nA\n" whose result line (brackets and newline included) is
// exactly size bytes: values of one digit (small) or of eleven (wide), the
// last few tuned to the size.
std::string instance_printing(size_t size, bool wide) {
  const std::string usual = wide ? "-2147483648" : "7";
  std::vector<std::string> values{usual};
  size_t printed = 3 + usual.size();  // "[", "]" and the newline
  while (printed + 1 + usual.size() <= size) {
    values.push_back(usual);
    printed += 1 + usual.size();
  }
  size_t left = size - printed;  // less than one more value and its blank
  auto digits = [](size_t n) { return "1" + std::string(n - 1, '0'); };  // at most 10
  if (left == 1 && !wide) {
    values[0] = "10";
  } else if (left == 1) {
    // Two values a digit shorter make room for one of two digits.
    values[0] = values[1] = digits(10);
    values.push_back("10");
  } else if (left > 1) {
    values.push_back(digits(left - 1));
  }
  std::string line = "A=[";
  for (size_t i = 0; i < values.size(); ++i) line += (i ? " " : "") + values[i];
  return line + "]\n\nA\n";
}

std::vector<size_t> edge_sizes() {
  std::vector<size_t> sizes;
  for (size_t k = 1; k <= 3; ++k) {
    for (size_t d : {k * fd_write_block - 1, k * fd_write_block, k * fd_write_block + 1}) {
      sizes.push_back(d);
    }
  }
  sizes.push_back(37 * fd_write_block + 12345);  // megabytes, ending mid-block
  return sizes;
}

// The solver in-process, reading a file and writing to out_fd.
int solve_to(const std::string& input, int out_fd) {
  int in_fd = temp_input_file();
  if (in_fd < 0 || write(in_fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()) ||
      lseek(in_fd, 0, SEEK_SET) != 0) {
    return -1;
  }
  static mxcalc::fd_reader reader;
  static mxcalc::fd_writer out_writer, err_writer;
  mxcalc::byte_source in = mxcalc::fd_source(reader, in_fd);
  mxcalc::output_sink out = mxcalc::fd_sink(out_writer, out_fd);
  mxcalc::output_sink err = mxcalc::fd_sink(err_writer, STDERR_FILENO);
  int status = mxcalc::solve(in, out, err);
  close(in_fd);
  return status;
}

struct OutputEdges : KernelRowTest {};

TEST_P(OutputEdges, TheLastPartialBlockComesOutWholeToAPipeAndToAFile) {
  for (bool wide : {false, true}) {
    for (size_t size : edge_sizes()) {
      SCOPED_TRACE((wide ? "wide, " : "small, ") + std::to_string(size) + " bytes");
      std::string input = instance_printing(size, wide);
      run_result want = reference_solve(input);
      ASSERT_EQ(want.out.size(), size);
      // A pipe, drained as it fills.
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      std::string piped;
      std::thread drain([&] {
        char block[1 << 16];
        for (ssize_t n; (n = read(ends[0], block, sizeof block)) > 0;) piped.append(block, n);
      });
      int status = solve_to(input, ends[1]);
      close(ends[1]);
      drain.join();
      close(ends[0]);
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(piped == want.out) << piped.size() << " bytes of " << size;
      // A regular file.
      int file = temp_input_file();
      ASSERT_GE(file, 0);
      EXPECT_EQ(solve_to(input, file), 0);
      EXPECT_TRUE(read_all(file) == want.out);
      close(file);
    }
  }
}

MXCALC_ON_EVERY_KERNEL_ROW(OutputEdges);

TEST(OutputEdges, TheBinaryWritesTheLastPartialBlockToAPipeAndToAFile) {
  for (size_t size : edge_sizes()) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    std::string input = instance_printing(size, size % 2 == 0);
    run_result want = reference_solve(input);
    process_result piped = run_binary(binary_path(), {"mxcalc"}, input);
    EXPECT_EQ(piped.status, 0);
    EXPECT_TRUE(piped.out == want.out) << piped.out.size() << " bytes of " << size;
    int in = temp_input_file(), out = temp_input_file();
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    ASSERT_EQ(write(in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ASSERT_EQ(lseek(in, 0, SEEK_SET), 0);
    start_options options;
    options.in = in;
    options.out = out;
    EXPECT_EQ(wait_binary(start_binary(binary_path(), {"mxcalc"}, options)), 0);
    EXPECT_TRUE(read_all(out) == want.out);
    close(in);
    close(out);
  }
}

// The final write of results past a block fails: status 1 and the error
// line, and what went out is what the writes before it took.
TEST(OutputEdges, ALostFinalPartialBlockIsStatusOne) {
  for (size_t size : {2 * fd_write_block + 1, 3 * fd_write_block - 1}) {
    SCOPED_TRACE(std::to_string(size) + " bytes");
    std::string input = instance_printing(size, false);
    auto run = [&](int fail_write_at, std::string* err_text) {
      fake_fd_plan plan;
      plan.input = input;
      plan.fail_write_at = fail_write_at;
      reset_fake_fd(plan);
      static mxcalc::fd_reader reader;
      static mxcalc::fd_writer out_writer;
      mxcalc::byte_source in = mxcalc::fd_source(reader, 0, fake_fd_calls());
      mxcalc::output_sink out = mxcalc::fd_sink(out_writer, 1, fake_fd_calls());
      mxcalc::string_sink err;
      int status = mxcalc::solve(in, out, err.sink);
      *err_text = err.str();
      return status;
    };
    std::string err;
    ASSERT_EQ(run(0, &err), 0);
    int writes = fake_fd().writes;
    std::string whole = fake_fd().output;
    ASSERT_TRUE(whole == reference_solve(input).out);
    ASSERT_GE(writes, 2) << "a block, then the rest";
    EXPECT_EQ(run(writes, &err), 1);
    EXPECT_EQ(fake_fd().writes, writes);
    EXPECT_LT(fake_fd().output.size(), size);
    EXPECT_TRUE(fake_fd().output == whole.substr(0, fake_fd().output.size()));
    EXPECT_EQ(err.rfind("Error: cannot write the output: ", 0), 0u) << err;
  }
}

}  // namespace
}  // namespace mxcalc_test
