#include "run_binary.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace mxcalc_test {

namespace {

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

pid_t start_binary(const std::string& path, const std::vector<std::string>& argv,
                   const start_options& options) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid != 0) return pid;
  const int streams[] = {options.in, options.out, options.err};
  for (int fd = 0; fd < 3; ++fd) {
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
  execv(path.c_str(), args.data());
  _exit(127);
}

int wait_binary(pid_t pid, long* peak_rss_kb) {
  int wstatus = 0;
  rusage usage{};
  wait4(pid, &wstatus, 0, &usage);
  if (peak_rss_kb != nullptr) *peak_rss_kb = usage.ru_maxrss;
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
  std::error_code ignored;
  if (!path.empty()) std::filesystem::remove_all(path, ignored);
}

}  // namespace mxcalc_test
