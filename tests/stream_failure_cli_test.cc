// Lost output and unreadable input through the real binary: status 1 and one
// "Error: " line, never a result claimed; slow non-blocking pipes lose nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "reference_model.h"
#include "run_binary.h"

using namespace mxcalc_test;

namespace {

// A valid instance, so a status of 1 in these tests comes from the streams and not from the input.
const std::string instance = "A=[1 2; 3 4]\n\nA*A\n";

// Runs the binary with the given fds as stdin and stdout; returns the status
// and standard error.
run_result run_on(const std::vector<std::string>& argv, int in, int out,
                  bool ignore_sigpipe = false) {
  int err = temp_input_file();
  pid_t pid = start_binary(binary_path(), argv,
                           {.in = in, .out = out, .err = err, .ignore_sigpipe = ignore_sigpipe});
  int status = wait_binary(pid);
  std::string text = read_all(err);
  close(err);
  // Standard output went to the caller's fd, so its field stays empty here and in the expected
  // results.
  return {status, "", text};
}

// A pipe whose ends the child does not inherit, but as its standard streams.
void make_pipe(int fds[2]) {
  ASSERT_EQ(pipe(fds), 0);
  // A child that inherited the write end of its own input pipe would never see end of file, and
  // one that inherited the read end of its output pipe would never get EPIPE.
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  fcntl(fds[1], F_SETFD, FD_CLOEXEC);
}

int file_holding(const std::string& text) {
  int fd = temp_input_file();
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  // start_binary does not rewind its input, so the offset must be back at 0 before the child
  // starts.
  lseek(fd, 0, SEEK_SET);
  return fd;
}

TEST(StreamFailures, LostOutputIsStatusOneInBothModes) {
  int full = open("/dev/full", O_WRONLY);
  int pipe_fds[2];
  make_pipe(pipe_fds);
  close(pipe_fds[0]);  // a reader gone
  // The generator writes its title line to standard error before the output fails, so its expected
  // text holds both lines. The cases select it once by option and once by program name alone.
  struct {
    const char* what;
    std::vector<std::string> argv;
    int out;
    bool ignore_sigpipe;
    run_result expected;
  } cases[] = {
      {"solver, /dev/full", {"mxcalc"}, full, false, {1, "", write_failure(ENOSPC)}},
      {"generator, /dev/full",
       {"mxcalc", "-generate"},
       full,
       false,
       {1, "", "Generate a random instance for HW41k\n" + write_failure(ENOSPC)}},
      {"solver, stdout closed", {"mxcalc"}, -1, false, {1, "", write_failure(EBADF)}},
      {"generator, stdout closed",
       {"mxcalc-generate"},
       -1,
       false,
       {1, "", "Generate a random instance for HW41k\n" + write_failure(EBADF)}},
      {"solver, reader gone, SIGPIPE ignored",
       {"mxcalc"},
       pipe_fds[1],
       true,
       {1, "", write_failure(EPIPE)}},
      {"solver, reader gone, as in a shell pipe",
       {"mxcalc"},
       pipe_fds[1],
       false,
       {-SIGPIPE, "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.out == full && full < 0) continue;  // no /dev/full on this platform
    // Each run needs its own file, since the child's reads move the shared offset.
    int in = file_holding(instance);
    EXPECT_EQ(run_on(c.argv, in, c.out, c.ignore_sigpipe), c.expected);
    close(in);
  }
  if (full >= 0) close(full);
  close(pipe_fds[1]);
}

TEST(StreamFailures, ALostHelpTextIsStatusOne) {
  int full = open("/dev/full", O_WRONLY);
  if (full < 0) GTEST_SKIP() << "no /dev/full on this platform";
  // The help text goes to standard error, so that is the stream put on the full device. Any
  // message would be lost with it, which leaves only the status to check.
  pid_t pid = start_binary(binary_path(), {"mxcalc", "-h"}, {.in = -1, .out = -1, .err = full});
  EXPECT_EQ(wait_binary(pid), 1);
  close(full);
}

TEST(StreamFailures, UnreadableInputPrintsNoResult) {
  temp_dir dir;
  // A directory opens for reading, but read on it fails with EISDIR: a real read error without a
  // special device.
  int directory = open(dir.path.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(directory, 0);
  int out = temp_input_file();
  EXPECT_EQ(run_on({"mxcalc"}, directory, out), (run_result{1, "", read_failure(EISDIR)}));
  EXPECT_EQ(run_on({"mxcalc"}, -1, out), (run_result{1, "", read_failure(EBADF)}));
  // Both runs were given the same output file, so this one check covers the two.
  EXPECT_EQ(read_all(out), "");
  close(out);
  close(directory);
}

TEST(StreamFailures, NonBlockingPipesWithASlowPeerLoseNothing) {
  // Standard input: a writer that pauses half-way through the expression.
  int in[2], out = temp_input_file();
  make_pipe(in);
  fcntl(in[0], F_SETFL, O_NONBLOCK);  // the flag is the child's too
  pid_t pid = start_binary(binary_path(), {"mxcalc"}, {.in = in[0], .out = out, .err = out});
  close(in[0]);
  // The cut falls after a complete sum: with A = 1, a solver that took EAGAIN for the end of input
  // would print [2] instead of [4].
  std::string first = "A=[1]\n\nA+A", rest = "+A+A\n";
  ASSERT_EQ(write(in[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
  // Gives the child time to drain the pipe and find it empty while the write end is still open.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(write(in[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  close(in[1]);
  EXPECT_EQ(wait_binary(pid), 0);
  EXPECT_EQ(read_all(out), "[4]\n");
  close(out);

  // Standard output: a 2 MB result read slowly, 64 KiB at a time.
  std::string input = "A=[";
  // 200000 values of 9 bytes make 1.8 MB, far more than a pipe holds by default, so the child's
  // writes run into a full pipe.
  for (int i = 0; i < 200000; ++i) input += "-1234567 ";
  input += "]\n\nA\n";
  int source = file_holding(input);
  int pipe_out[2];
  make_pipe(pipe_out);
  fcntl(pipe_out[1], F_SETFL, O_NONBLOCK);
  int err = temp_input_file();
  pid = start_binary(binary_path(), {"mxcalc"}, {.in = source, .out = pipe_out[1], .err = err});
  // The parent's copy of the write end must be closed, or the read loop below would never reach
  // end of file.
  close(pipe_out[1]);
  std::string got;
  char block[65536];
  for (ssize_t n; (n = read(pipe_out[0], block, sizeof block)) > 0;) {
    got.append(block, static_cast<size_t>(n));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  close(pipe_out[0]);
  // The wait comes after the pipe is drained; before it, the child could not finish writing and
  // both processes would hang.
  EXPECT_EQ(wait_binary(pid), 0);
  EXPECT_EQ(read_all(err), "");
  EXPECT_EQ(got.size(), reference_solve(input).out.size());
  // A bare comparison keeps a mismatch from printing megabytes; the size check above already shows
  // lost bytes as a number.
  EXPECT_TRUE(got == reference_solve(input).out);
  close(err);
  close(source);
}

}  // namespace
