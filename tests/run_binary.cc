/*
 * Runs a program as a child process and collects its status, output, peak memory and the input
 * offset it stopped at. A captured run goes through run_with_input: stdout and stderr are
 * temporary files, which unlike pipes need no reader while the child runs, so they are read back
 * only after wait_binary returns. start_binary and wait_binary also serve callers that bring their
 * own descriptors; a started pid has to be waited for, or it stays behind as a zombie.
 */
#include "run_binary.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <thread>

namespace mxcalc_test {

namespace {

// The name is unlinked at once, so the file lives only as long as a descriptor to it is open; the
// caller closes the one returned. It is -1 if no file could be made.
int temp_file(const std::string& content) {
  char name[] = "/tmp/mxcalc-test-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) return -1;
  unlink(name);
  for (size_t done = 0; done < content.size();) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}

}  // namespace

std::string read_all(int fd) {
  std::string text;
  // A child writing through a duplicate of fd has moved the shared offset to the end, so reading
  // starts with a rewind.
  lseek(fd, 0, SEEK_SET);
  char block[65536];
  ssize_t n;
  while ((n = read(fd, block, sizeof block)) > 0) text.append(block, static_cast<size_t>(n));
  return text;
}

process_result run_with_input(const std::string& path, const std::vector<std::string>& argv, int in,
                              long address_limit);

process_result run_binary(const std::string& path, const std::vector<std::string>& argv,
                          const std::string& input, long address_limit) {
  int in = temp_file(input);
  process_result result = run_with_input(path, argv, in, address_limit);
  close(in);
  return result;
}

process_result run_binary_on_file(const std::string& path, const std::vector<std::string>& argv,
                                  int input_fd) {
  lseek(input_fd, 0, SEEK_SET);
  return run_with_input(path, argv, input_fd, 0);
}

int temp_input_file() {
  return temp_file("");
}

std::vector<std::string> emulator_command() {
  std::vector<std::string> words;
  std::string_view line = MXCALC_EMULATOR;  // "|"-separated, empty in a native build
  while (!line.empty()) {
    size_t bar = std::min(line.find('|'), line.size());
    words.emplace_back(line.substr(0, bar));
    // The last word has no bar after it, so the step is capped: for "a|b" the first turn removes 2
    // characters, the second 1, not 2.
    line.remove_prefix(std::min(bar + 1, line.size()));
  }
  return words;
}

namespace {

// What to execute, and its argument vector: path with argv as given, or in a
// cross build the emulator, told to keep argv[0] (the name selects the mode).
struct exec_line {
  std::string file;
  std::vector<std::string> args;
};

exec_line exec_line_for(const std::string& path, const std::vector<std::string>& argv) {
  std::vector<std::string> emulator = emulator_command();
  if (emulator.empty()) return {path, argv};
  exec_line line{emulator[0], emulator};
  // With argv {"mxcalc", "x"} the emulator's own words are followed by -0, mxcalc, the path, x;
  // argv[0] is already passed after -0, so the copy below starts at argv[1].
  line.args.insert(line.args.end(), {"-0", argv.empty() ? path : argv[0], path});
  if (argv.size() > 1) line.args.insert(line.args.end(), argv.begin() + 1, argv.end());
  return line;
}

}  // namespace

pid_t start_binary(const std::string& path, const std::vector<std::string>& argv,
                   const start_options& options) {
  const exec_line line = exec_line_for(path, argv);
  // Built before the fork, so that the child need not allocate: another thread could have held the
  // allocator's lock at that moment. The pointers lead into line, which must stay unchanged until
  // the exec.
  std::vector<char*> args;
  args.reserve(line.args.size() + 1);
  for (const std::string& a : line.args) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid != 0) return pid;
  const int streams[] = {options.in, options.out, options.err};
  for (int fd = 0; fd < 3; ++fd) {
    // A negative descriptor gives the child a closed stream. Streams are set in the order 0, 1, 2,
    // so an err of 1 means the child's new stdout.
    if (streams[fd] < 0)
      close(fd);
    else
      dup2(streams[fd], fd);
  }
  if (options.ignore_sigpipe) signal(SIGPIPE, SIG_IGN);  // kept across exec
  rlimit cpu{120, 120};  // a generous bound: a hang ends as a failed run
  setrlimit(RLIMIT_CPU, &cpu);
  if (options.address_limit > 0) {
    rlimit limit{static_cast<rlim_t>(options.address_limit),
                 static_cast<rlim_t>(options.address_limit)};
    setrlimit(RLIMIT_AS, &limit);
  }
  execvp(line.file.c_str(), args.data());  // a file with a '/' is not searched for
  // Reached only if the exec failed. _exit skips the exit handlers and stdio buffers copied from
  // the parent; 127 is the shell's status for a command not found.
  _exit(127);
}

// ru_maxrss counts KiB on Linux and bytes on macOS.
long max_rss_kb(const rusage& usage) {
#if defined(__APPLE__)
  return usage.ru_maxrss / 1024;
#else
  return usage.ru_maxrss;
#endif
}

// Returns the exit code, or the negated signal number for a killed child: SIGKILL gives -9.
int wait_binary(pid_t pid, long* peak_rss_kb) {
  int wstatus = 0;
  rusage usage{};
  // A program under test may stop the process it attacks (a trace, a
  // SIGSTOP): a stopped child is continued, and one that outlives the
  // bound is ended, so that no test waits on it for ever.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(wait_bound_seconds);
  for (;;) {
    pid_t got = wait4(pid, &wstatus, WUNTRACED | WNOHANG, &usage);
    if (got == pid && WIFSTOPPED(wstatus)) {
      kill(pid, SIGCONT);
      continue;
    }
    if (got == pid || (got < 0 && errno != EINTR)) break;
    // The loop goes on after the kill, so that the child is still reaped.
    if (std::chrono::steady_clock::now() > deadline) kill(pid, SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // wait4 fills usage for this child alone, so earlier children don't raise the peak.
  if (peak_rss_kb != nullptr) *peak_rss_kb = max_rss_kb(usage);
  if (WIFSIGNALED(wstatus)) return -WTERMSIG(wstatus);
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1000;
}

process_result run_with_input(const std::string& path, const std::vector<std::string>& argv, int in,
                              long address_limit) {
  process_result result;
  int out = temp_file(""), err = temp_file("");
  pid_t pid =
      start_binary(path, argv, {.in = in, .out = out, .err = err, .address_limit = address_limit});
  result.status = wait_binary(pid, &result.peak_rss_kb);
  // The child's stdin shares its offset with in, so this tells how far the child read.
  result.stdin_offset = static_cast<long>(lseek(in, 0, SEEK_CUR));
  result.out = read_all(out);
  result.err = read_all(err);
  close(out);
  close(err);
  return result;
}

std::string binary_path() {
  return MXCALC_BINARY;
}

temp_dir::temp_dir() {
  char name[] = "/tmp/mxcalc-dir-XXXXXX";
  const char* made = mkdtemp(name);
  path = made != nullptr ? made : "";
}

temp_dir::~temp_dir() {
  // With an error_code, a failed removal is not thrown out of the destructor.
  std::error_code ignored;
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

bool give_tree(const std::string& dir, uid_t uid) {
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, error)) {
    if (lchown(entry.path().c_str(), uid, uid) != 0) return false;
  }
  // The iterator leaves out dir itself, so it is changed here. A dir that cannot be opened gives
  // an empty loop and sets error.
  return !error && chown(dir.c_str(), uid, uid) == 0;
}

}  // namespace mxcalc_test
