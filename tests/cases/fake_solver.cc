// A stand-in for a student's solver, for the case tool's tests. The first
// argument says how it behaves:
//   wrong-element  runs mxcalc (the second argument) on its input, then
//                  prints the result with the first element one too high
//   crash          dies of SIGSEGV
//   ignore-term    ignores SIGTERM and waits for ever
//   spin           burns CPU time for ever
//   flood          writes to standard output without end
//   allocate       takes memory without end
//   allocate-exit  takes memory until an allocation fails, then says so on
//                  standard error and exits with status 1
//   markup         prints a result line that holds an HTML script element
//   traceback      writes a Python traceback to standard error, exits 1
//   big-table      fills a table of 200 MB, then answers as mxcalc (the
//                  second argument) does
//   sleep          sleeps for ever, using no CPU time
//   print-bytes    writes as many bytes as the second argument says
//   orphan-spin    leaves three children that each burn 0.5 s of CPU time
//                  and are never waited for, then waits 2 s and exits
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>

#include <sys/wait.h>

// Each block the allocate mode takes is kept where the compiler must assume
// it is used, so that the allocations are not optimised away.
void* volatile kept_block = nullptr;

namespace {

// Runs mxcalc with this standard input and error, and changes its result.
// (The fake links nothing of mxcalc, so that it builds without the
// sanitizers, whose shadow memory no memory limit would allow.)
int wrong_element(const char* mxcalc) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return 5;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(pipe_fds[1], 1);
    close(pipe_fds[0]);
    execl(mxcalc, "mxcalc", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_fds[1]);
  std::string result;
  char block[4096];
  for (ssize_t n; (n = read(pipe_fds[0], block, sizeof block)) > 0;) result.append(block, n);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (result.size() > 1) {
    size_t end = result.find_first_of(" ;]", 1);
    long first = std::strtol(result.substr(1, end - 1).c_str(), nullptr, 10);
    result = "[" + std::to_string(first + 1) + result.substr(end);
  }
  std::cout << result << std::flush;
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 6;
}

}  // namespace

// Runs mxcalc on this standard input and passes on its output and status.
int as_mxcalc(const char* mxcalc) {
  pid_t pid = fork();
  if (pid == 0) {
    execl(mxcalc, "mxcalc", static_cast<char*>(nullptr));
    _exit(127);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 6;
}

void burn_cpu(double seconds) {
  clock_t until = clock() + static_cast<clock_t>(seconds * CLOCKS_PER_SEC);
  volatile unsigned long turns = 0;
  while (clock() < until) turns = turns + 1;
}

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "wrong-element" && argc > 2) return wrong_element(argv[2]);
  if (mode == "crash") raise(SIGSEGV);
  if (mode == "ignore-term") {
    signal(SIGTERM, SIG_IGN);
    for (;;) pause();
  }
  if (mode == "spin") {
    volatile unsigned long turns = 0;
    for (;;) turns = turns + 1;
  }
  if (mode == "flood") {
    static char block[65536];
    std::memset(block, 'x', sizeof block);
    for (;;) {
      if (write(1, block, sizeof block) < 0) return 3;
    }
  }
  if (mode == "allocate") {
    for (;;) {
      void* p = std::malloc(1 << 20);
      if (p == nullptr) std::abort();
      std::memset(p, 1, 1 << 20);
      kept_block = p;
    }
  }
  if (mode == "allocate-exit") {
    for (;;) {
      void* p = std::malloc(1 << 20);
      if (p == nullptr) {
        std::fputs("solver: out of memory\n", stderr);
        return 1;
      }
      std::memset(p, 1, 1 << 20);
      kept_block = p;
    }
  }
  if (mode == "markup") {
    std::cout << "[<script>alert(1)</script> & 2]\n" << std::flush;
    return 0;
  }
  if (mode == "traceback") {
    std::fputs(
        "Traceback (most recent call last):\n"
        "  File \"solver.py\", line 9, in <module>\n"
        "    main()\n"
        "  File \"solver.py\", line 7, in main\n"
        "    print(1 // 0)\n"
        "ZeroDivisionError: integer division or modulo by zero\n",
        stderr);
    return 1;
  }
  if (mode == "big-table" && argc > 2) {
    size_t size = size_t{200} << 20;
    char* table = static_cast<char*>(std::malloc(size));
    if (table == nullptr) return 7;
    std::memset(table, 1, size);
    kept_block = table;
    return as_mxcalc(argv[2]);
  }
  if (mode == "sleep") {
    for (;;) pause();
  }
  if (mode == "print-bytes" && argc > 2) {
    std::string text(std::strtoul(argv[2], nullptr, 10), 'x');
    std::cout << text << std::flush;
    return 0;
  }
  if (mode == "orphan-spin") {
    for (int i = 0; i < 3; ++i) {
      if (fork() == 0) {
        burn_cpu(0.5);
        _exit(0);
      }
    }
    sleep(2);
    return 0;
  }
  return 4;
}
