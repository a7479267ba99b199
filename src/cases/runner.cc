#include "cases/runner.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace mxcalc_cases {

namespace {

using clock_type = std::chrono::steady_clock;

// After SIGTERM, how long a program has before SIGKILL.
constexpr double term_grace_seconds = 0.5;

struct running {
  pid_t pid = 0;  // also its process group
  size_t job = 0;
  clock_type::time_point started;
  bool term_sent = false;
  clock_type::time_point term_at;
  bool wall_timeout = false;
};

void set_limit(int resource, rlim_t soft, rlim_t hard) {
  rlimit limit{soft, hard};
  setrlimit(resource, &limit);
}

// In the child: its own process group, its streams, its limits, then exec.
[[noreturn]] void exec_child(const std::vector<std::string>& argv, const run_job& job,
                             const run_limits& limits) {
  setpgid(0, 0);
  int in = open(job.input_path.c_str(), O_RDONLY);
  int out = open(job.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = open(job.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || out < 0 || err < 0) _exit(127);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  auto cpu = static_cast<rlim_t>(std::ceil(limits.cpu_seconds));
  set_limit(RLIMIT_CPU, cpu, cpu + 1);
  if (limits.memory_mb > 0) {
    auto bytes = static_cast<rlim_t>(limits.memory_mb) << 20;
    set_limit(RLIMIT_AS, bytes, bytes);
  }
  set_limit(RLIMIT_FSIZE, limits.output_bytes, limits.output_bytes);
  set_limit(RLIMIT_CORE, 0, 0);  // a crash leaves no core file behind
  signal(SIGXFSZ, SIG_DFL);
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// ru_maxrss counts KiB on Linux and bytes on macOS.
long long peak_resident(const rusage& usage) {
#if defined(__APPLE__)
  return usage.ru_maxrss;
#else
  return static_cast<long long>(usage.ru_maxrss) * 1024;
#endif
}

std::string read_capped(const std::string& path, size_t cap) {
  std::string text;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return text;
  char block[65536];
  size_t n;
  while (text.size() <= cap && (n = std::fread(block, 1, sizeof block, f)) > 0)
    text.append(block, n);
  std::fclose(f);
  return text;
}

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

run_outcome outcome_of(const running& r, const run_job& job, int wstatus, const rusage& usage,
                       const run_limits& limits) {
  run_outcome o;
  o.seconds = std::chrono::duration<double>(clock_type::now() - r.started).count();
  o.out = read_capped(job.out_path, limits.output_bytes);
  o.err = read_capped(job.err_path, limits.output_bytes);
  int sig = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  o.exit_status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + sig;
  double cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  o.timed_out = r.wall_timeout || sig == SIGXCPU || cpu > limits.cpu_seconds;
  o.output_limit =
      sig == SIGXFSZ || o.out.size() >= limits.output_bytes || o.err.size() >= limits.output_bytes;
  if (limits.memory_mb > 0) {
    long long limit = static_cast<long long>(limits.memory_mb) << 20;
    bool failed = sig != 0 || o.exit_status != 0;
    // Where the limit is enforced (Linux), an allocation past it fails, and a
    // run that failed with its resident peak near the limit hit it; where it
    // is not (macOS), the resident peak shows a run that went over.
    long long resident = peak_resident(usage);
    o.memory_limit = (failed && resident >= limit / 4 * 3) || resident > limit;
  }
  if (!o.timed_out && !o.output_limit && !o.memory_limit) o.signal = sig;
  return o;
}

void signal_group(pid_t group, int sig) {
  kill(-group, sig);
}

}  // namespace

bool find_program(const std::string& name, std::string* path, std::string* error) {
  auto usable = [&](const std::string& candidate) {
    struct stat st {};
    if (stat(candidate.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode) || access(candidate.c_str(), X_OK) != 0) {
      *error = "not executable: " + candidate;
      return false;
    }
    *path = candidate;
    return true;
  };
  *error = "no such program: " + name;
  if (name.find('/') != std::string::npos) return usable(name);
  const char* search = std::getenv("PATH");
  std::string dirs = search != nullptr ? search : "/usr/bin:/bin";
  size_t at = 0;
  while (at <= dirs.size()) {
    size_t end = std::min(dirs.find(':', at), dirs.size());
    std::string candidate = end > at ? dirs.substr(at, end - at) : ".";
    candidate += '/';
    candidate += name;
    if (usable(candidate)) return true;
    at = end + 1;
  }
  return false;
}

bool run_jobs(const std::vector<std::string>& argv, const std::vector<run_job>& jobs,
              const run_limits& limits, int parallel,
              const std::function<void(size_t, const run_outcome&)>& done,
              const volatile std::sig_atomic_t* stop) {
  std::vector<running> active;
  size_t next = 0;
  const double backstop = 3 * limits.cpu_seconds;
  while (next < jobs.size() || !active.empty()) {
    if (*stop) {
      for (const running& r : active) signal_group(r.pid, SIGKILL);
      for (const running& r : active) waitpid(r.pid, nullptr, 0);
      return false;
    }
    while (static_cast<int>(active.size()) < parallel && next < jobs.size()) {
      running r;
      r.job = next;
      r.started = clock_type::now();
      r.pid = fork();
      if (r.pid == 0) exec_child(argv, jobs[r.job], limits);
      if (r.pid < 0) {
        if (!active.empty()) break;  // try again once a run has ended
        run_outcome failed;
        failed.exit_status = 126;
        failed.err =
            std::string("mxcalc-cases: cannot start the program: ") + std::strerror(errno) + "\n";
        ++next;
        done(r.job, failed);
        continue;
      }
      ++next;
      setpgid(r.pid, r.pid);  // also here, so that a signal never misses the group
      active.push_back(r);
    }
    int wstatus = 0;
    rusage usage{};
    pid_t pid = wait4(-1, &wstatus, WNOHANG, &usage);
    if (pid > 0) {
      for (size_t i = 0; i < active.size(); ++i) {
        if (active[i].pid != pid) continue;
        running r = active[i];
        active.erase(active.begin() + static_cast<long>(i));
        signal_group(r.pid, SIGKILL);  // whatever it left running
        done(r.job, outcome_of(r, jobs[r.job], wstatus, usage, limits));
        break;
      }
      continue;
    }
    auto now = clock_type::now();
    for (running& r : active) {
      double elapsed = std::chrono::duration<double>(now - r.started).count();
      if (!r.term_sent && elapsed > backstop) {
        r.wall_timeout = r.term_sent = true;
        r.term_at = now;
        signal_group(r.pid, SIGTERM);
      } else if (r.term_sent &&
                 std::chrono::duration<double>(now - r.term_at).count() > term_grace_seconds) {
        signal_group(r.pid, SIGKILL);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace mxcalc_cases
