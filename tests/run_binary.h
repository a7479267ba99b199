// Runs the real mxcalc binary (or a link to it) with an argument vector and a
// file as standard input, and collects what it wrote and its exit status.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace mxcalc_test {

struct process_result {
  int status = -1;  // exit status, or minus the signal that ended it
  std::string out;
  std::string err;
  long stdin_offset = 0;  // how far the process read into its standard input
  long peak_rss_kb = 0;   // the child's peak resident set
};

// path is what is executed; argv[0] is passed as given. Extra environment:
// none. Resource limit on the address space when address_limit > 0.
process_result run_binary(const std::string& path, const std::vector<std::string>& argv,
                          const std::string& input, long address_limit = 0);

// The same with standard input from an open file, read from its start. A
// large input written here piece by piece keeps the test process small, so
// the child's peak resident set (which counts what it shared before exec)
// shows the child's own use.
process_result run_binary_on_file(const std::string& path, const std::vector<std::string>& argv,
                                  int input_fd);

// Starts path with the given fds as its standard streams (-1: closed).
struct start_options {
  int in = -1, out = -1, err = -1;
  long address_limit = 0;  // RLIMIT_AS when > 0
  bool ignore_sigpipe = false;
};
pid_t start_binary(const std::string& path, const std::vector<std::string>& argv,
                   const start_options& options);

// Waits for pid: its exit status, or minus the signal that ended it. A
// stopped pid is continued; one still there after wait_bound_seconds is
// killed (-9).
inline constexpr int wait_bound_seconds = 240;
int wait_binary(pid_t pid, long* peak_rss_kb = nullptr);

// Reads fd from its start to its end.
std::string read_all(int fd);

// An unlinked temporary file for run_binary_on_file; the caller closes it.
int temp_input_file();

// In a cross build, the emulator that runs the target's binaries, with its
// options (CMake's CMAKE_CROSSCOMPILING_EMULATOR); empty in a native build.
std::vector<std::string> emulator_command();

// Whether the binaries run under an emulator, whose own memory shows in the
// child's peak size and whose code buffers need more address space than a
// limit the program alone would live with.
inline bool emulated_build() {
  return !emulator_command().empty();
}

// Whether this build runs under AddressSanitizer, whose allocator and shadow
// memory change what memory limits and peak sizes mean.
constexpr bool sanitized_build() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

// The binary under test.
std::string binary_path();

// A fresh temporary directory, removed with all it holds at the end of scope.
struct temp_dir {
  std::string path;
  temp_dir();
  ~temp_dir();
  temp_dir(const temp_dir&) = delete;
  temp_dir& operator=(const temp_dir&) = delete;
};

// Gives dir and all below it (links themselves, not their targets) to uid,
// as its group too; false where one cannot be given.
bool give_tree(const std::string& dir, uid_t uid);

// A run's status and streams, to compare whole with an expected outcome.
inline run_result streams(const process_result& r) {
  return {r.status, r.out, r.err};
}

}  // namespace mxcalc_test
