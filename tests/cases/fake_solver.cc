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
// Planted faults, each otherwise as mxcalc (the second argument) answers:
//   wrong-3-rows   a result of three rows or more has its first element one high
//   sign-lost      a negative element of ten digits loses its sign
//   drop-last-term an expression of four terms or more loses its last
//   crash-wide     a definition of more than four columns crashes it
//   bracket-status a definition line without ']' gets status 1, not 100
//   mixed          by its input's size in bytes modulo 3: answers as mxcalc
//                  (the second argument) does, crashes, or exits with 3
//   flip           crashes where the file the second argument names is
//                  there; else makes it and answers as mxcalc (the third);
//                  on an empty input (the checker's trial start) it answers
//                  and leaves the file as it is
//   markup         prints a result line that holds an HTML script element
//   traceback      writes a Python traceback to standard error, exits 1
//   big-table      fills a table of 200 MB, then answers as mxcalc (the
//                  second argument) does
//   sleep          sleeps for ever, using no CPU time
//   print-bytes    writes as many bytes as the second argument says
//   orphan-spin    leaves three children that each burn 10 s of CPU time
//                  and are never waited for, then waits 60 s and exits: only
//                  the children's CPU time can reach a limit, on any load
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include <sys/stat.h>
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

struct answer {
  int status = 0;
  std::string out, err;
};

std::string all_of_stdin() {
  std::string text;
  char block[65536];
  for (ssize_t n; (n = read(0, block, sizeof block)) > 0;)
    text.append(block, static_cast<size_t>(n));
  return text;
}

// mxcalc's answer for input, through pipes.
answer mxcalc_on(const char* mxcalc, const std::string& input) {
  char in_name[] = "/tmp/fake-in-XXXXXX";
  int in = mkstemp(in_name);
  unlink(in_name);
  if (in < 0 || write(in, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    return {6, "", ""};
  lseek(in, 0, SEEK_SET);
  int out_pipe[2], err_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0) return {6, "", ""};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(in, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    execl(mxcalc, "mxcalc", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  answer a;
  char block[65536];
  for (ssize_t n; (n = read(out_pipe[0], block, sizeof block)) > 0;) a.out.append(block, n);
  for (ssize_t n; (n = read(err_pipe[0], block, sizeof block)) > 0;) a.err.append(block, n);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  a.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 6;
  return a;
}

int give(const answer& a) {
  std::cout << a.out << std::flush;
  std::cerr << a.err << std::flush;
  return a.status;
}

// The definition lines and the expression of an input.
void split_input(const std::string& input, std::vector<std::string>* lines, std::string* rest) {
  size_t at = 0;
  while (at < input.size()) {
    size_t end = input.find('\n', at);
    if (end == std::string::npos) break;
    std::string line = input.substr(at, end - at);
    at = end + 1;
    if (line.find_first_not_of(" \t") == std::string::npos) break;
    lines->push_back(line);
  }
  *rest = input.substr(std::min(at, input.size()));
}

int planted_fault(const std::string& mode, const char* mxcalc) {
  std::string input = all_of_stdin();
  std::vector<std::string> lines;
  std::string expression;
  split_input(input, &lines, &expression);
  if (mode == "crash-wide") {
    for (const auto& line : lines) {
      size_t open = line.find('['), end = line.find_first_of(";]", open);
      if (open == std::string::npos || end == std::string::npos) continue;
      std::string row = line.substr(open + 1, end - open - 1);
      int values = 0;
      bool in_value = false;
      for (char c : row) {
        bool part = c != ' ' && c != '\t';
        values += part && !in_value;
        in_value = part;
      }
      if (values > 4) raise(SIGSEGV);
    }
  }
  if (mode == "bracket-status") {
    for (const auto& line : lines) {
      if (line.find(']') == std::string::npos) {
        std::cerr << "Error: Chybny vstup!\n";
        return 1;
      }
    }
  }
  if (mode == "drop-last-term") {
    size_t terms = 1, last = std::string::npos;
    for (size_t i = 0; i < expression.size(); ++i) {
      if (expression[i] == '+' || expression[i] == '-') ++terms, last = i;
    }
    if (terms >= 4)
      input = input.substr(0, input.size() - expression.size()) + expression.substr(0, last) + "\n";
  }
  answer a = mxcalc_on(mxcalc, input);
  if (mode == "wrong-3-rows" && a.status == 0 && std::count(a.out.begin(), a.out.end(), ';') >= 2) {
    size_t end = a.out.find_first_of(" ;]", 1);
    long first = std::strtol(a.out.substr(1, end - 1).c_str(), nullptr, 10);
    a.out = "[" + std::to_string(first + 1) + a.out.substr(end);
  }
  if (mode == "sign-lost") {
    std::string out;
    for (size_t i = 0; i < a.out.size(); ++i) {
      size_t digits = 0;
      while (i + 1 + digits < a.out.size() &&
             std::isdigit(static_cast<unsigned char>(a.out[i + 1 + digits]))) {
        ++digits;
      }
      if (a.out[i] == '-' && digits >= 10) continue;
      out += a.out[i];
    }
    a.out = out;
  }
  return give(a);
}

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
  if (mode == "flip" && argc > 3) {
    struct stat st {};
    if (fstat(0, &st) != 0 || st.st_size == 0) return as_mxcalc(argv[3]);
    int fd = open(argv[2], O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) raise(SIGSEGV);
    close(fd);
    return as_mxcalc(argv[3]);
  }
  if (mode == "mixed" && argc > 2) {
    struct stat st {};
    if (fstat(0, &st) != 0) return 4;
    if (st.st_size % 3 == 1) raise(SIGSEGV);
    if (st.st_size % 3 == 2) return 3;
    return as_mxcalc(argv[2]);
  }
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
  if ((mode == "wrong-3-rows" || mode == "sign-lost" || mode == "drop-last-term" ||
       mode == "crash-wide" || mode == "bracket-status") &&
      argc > 2) {
    return planted_fault(mode, argv[2]);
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
        burn_cpu(10);
        _exit(0);
      }
    }
    sleep(60);
    return 0;
  }
  return 4;
}
