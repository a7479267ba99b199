#include "cases/box/box_init.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <utility>

#include "cases/box/cgroup.h"
#include "cases/box/process_tree.h"
#include "cases/box/sysv_objects.h"
#include "cases/os/descriptors.h"
#include "cases/os/system_calls.h"

namespace mxcalc_cases {

namespace {

using clock_type = std::chrono::steady_clock;

// Whether the checker has ended, killed without warning too: nobody is left
// to read the report. A parent-death signal would not do in the box, where
// this process's parent is bubblewrap's, nor reliably reach a PID 1.
bool checker_gone() {
  pollfd report{init_report_fd, POLLOUT, 0};
  return poll(&report, 1, 0) == 1 && (report.revents & (POLLERR | POLLHUP)) != 0;
}

double seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// In the program's process, between fork and exec. A failed step is
// written to exec_error_fd (the step, then errno) and the program never runs.
[[noreturn]] void start_program(const init_limits& limits, const std::string& program,
                                const std::vector<std::string>& argv, const call_filter* filter,
                                int exec_error_fd) {
  // Nothing is allocated once the limits are set: the address-space limit
  // holds for the program, not for this process's allocator.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int sig : {SIGPIPE, SIGXFSZ, SIGTERM, SIGINT, SIGHUP}) signal(sig, SIG_DFL);
  if (limits.in_box) unsetenv("PWD");  // bubblewrap's; the box's environment is PATH, HOME and LANG
  confinement c;
  c.cpu_seconds = static_cast<long long>(std::ceil(limits.cpu_seconds));
  c.memory_bytes = limits.memory_bytes;
  c.file_bytes = limits.file_bytes;
  c.processes = limits.processes;
  c.open_files = limits.open_files;
  c.uid = limits.uid;
  c.filter = filter;
  int failure[2] = {static_cast<int>(confine(c)), 0};
  if (failure[0] == static_cast<int>(confine_step::none)) {
    execv(program.c_str(), args.data());
    failure[0] = static_cast<int>(confine_step::exec);
  }
  failure[1] = errno;
  (void)!write(exec_error_fd, failure, sizeof failure);
  _exit(127);
}

// What the init has seen of the tree: each process's own CPU time at its
// last sighting (a process and its start time name it), and the largest
// memory use sampled.
struct tree_watch {
  std::map<std::pair<pid_t, unsigned long long>, double> own_cpu;
  long long peak_bytes = 0;
  double cgroup_cpu_before = 0;  // the box's own start, not the program's
};

struct tree_sample {
  double cpu_seconds = 0;
  long long memory_bytes = 0;
};

// A cgroup usage file's text, read from its start.
bool read_usage(int fd, std::string* text) {
  char block[512];
  ssize_t n = pread(fd, block, sizeof block - 1, 0);
  if (n < 0) return false;
  text->assign(block, static_cast<size_t>(n));
  return true;
}

bool cgroup_sample(const init_limits& limits, tree_sample* s) {
  std::string cpu, memory;
  auto version = limits.cgroup == 2 ? cgroup_version::v2 : cgroup_version::v1;
  if (!read_usage(init_cpu_fd, &cpu) || !read_usage(init_memory_fd, &memory) ||
      !parse_cpu_seconds(version, cpu, &s->cpu_seconds)) {
    return false;
  }
  s->memory_bytes = std::atoll(memory.c_str());
  return true;
}

// Without a cgroup, from /proc: the larger of two counts, each short of the
// truth in its own way. The reaped children and the live processes (each
// with the children it reaped) miss the processes nobody waited for (a
// parent that ignores SIGCHLD); the own times of every process seen miss
// what ran since its last sighting.
tree_sample proc_sample(const init_limits& limits, tree_watch* w) {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  tree_sample s;
  double waited = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  std::vector<process_info> list = list_processes();
  if (!limits.in_box) list = descendants(list, getpid());
  for (const process_info& p : list) {
    if (p.pid == getpid()) continue;
    waited += p.cpu_seconds;
    s.memory_bytes += p.resident_bytes;
    w->own_cpu[{p.pid, p.start_ticks}] = p.own_cpu_seconds;
  }
  double seen = 0;
  for (const auto& entry : w->own_cpu) seen += entry.second;
  s.cpu_seconds = std::max(waited, seen);
  return s;
}

tree_sample sample_tree(const init_limits& limits, tree_watch* w) {
  tree_sample s;
  if (limits.cgroup != 0 && cgroup_sample(limits, &s)) {
    s.cpu_seconds -= w->cgroup_cpu_before;
  } else {
    s = proc_sample(limits, w);
  }
  w->peak_bytes = std::max(w->peak_bytes, s.memory_bytes);
  return s;
}

void end_tree(const init_limits& limits) {
  if (limits.in_box) {
    kill(-1, SIGKILL);
    return;
  }
  kill_descendants(getpid());
  // A run's own uid also ends what left the tree (a daemon of a new session
  // that a subreaper above this one took).
  if (limits.uid > 0) kill_user_processes(static_cast<uid_t>(limits.uid));
}

// Waits for the program, polling the tree's CPU time and memory and the
// wall clock.
init_report watch(const init_limits& limits, pid_t program, tree_watch* w) {
  init_report r;
  auto started = clock_type::now();
  sigset_t child;
  sigemptyset(&child);
  sigaddset(&child, SIGCHLD);
  auto next_poll = started + std::chrono::milliseconds(10);
  for (;;) {
    int wstatus = 0;
    pid_t pid;
    bool done = false;
    while ((pid = waitpid(-1, &wstatus, WNOHANG)) > 0) {
      if (pid != program) continue;
      r.how = WIFEXITED(wstatus) ? init_report::end::exited : init_report::end::signaled;
      r.value = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : WTERMSIG(wstatus);
      done = true;
    }
    auto now = clock_type::now();
    r.wall_seconds = std::chrono::duration<double>(now - started).count();
    if (done) return r;
    if (r.wall_seconds >= limits.wall_seconds) {
      r.how = init_report::end::wall_limit;
      return r;
    }
    if (now >= next_poll) {
      next_poll = now + std::chrono::milliseconds(10);
      tree_sample s = sample_tree(limits, w);
      if (s.cpu_seconds >= limits.cpu_seconds) {
        r.how = init_report::end::cpu_limit;
        return r;
      }
      if (limits.tree_memory_bytes > 0 && s.memory_bytes >= limits.tree_memory_bytes) {
        r.how = init_report::end::memory_limit;
        return r;
      }
    }
    if (checker_gone()) {
      r.how = init_report::end::wall_limit;
      return r;
    }
    timespec wait{0, 10L * 1000 * 1000};
    sigtimedwait(&child, nullptr, &wait);
  }
}

void report(const init_report& r) {
  std::string line = report_line(r);
  (void)!write(init_report_fd, line.data(), line.size());
}

// Starts the program and watches it to its end (a probe: ends it at once);
// false where it could not be forked.
bool start_and_watch(const init_limits& limits, const std::string& program,
                     const std::vector<std::string>& argv, const call_filter* filter, tree_watch* w,
                     init_report* r) {
  int exec_error[2];
  if (pipe(exec_error) != 0 || fcntl(exec_error[0], F_SETFD, FD_CLOEXEC) != 0 ||
      fcntl(exec_error[1], F_SETFD, FD_CLOEXEC) != 0) {
    return false;
  }
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) start_program(limits, program, argv, filter, exec_error[1]);
  close(exec_error[1]);
  int failure[2] = {};
  ssize_t got = read_some(exec_error[0], failure, sizeof failure);
  close(exec_error[0]);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    auto step = static_cast<confine_step>(failure[0]);
    r->how = step == confine_step::exec ? init_report::end::exec_failed
                                        : init_report::end::confine_failed;
    r->step = step;
    r->value = failure[1];
  } else if (!limits.probe) {
    *r = watch(limits, pid, w);
  }
  return true;
}

}  // namespace

int box_init_main(const std::vector<std::string>& a) {
  init_limits limits;
  size_t rest = 0;
  if (!parse_limits(a, &limits, &rest)) return 2;
  const std::string& program = a[rest];
  std::vector<std::string> argv(a.begin() + static_cast<long>(rest) + 1, a.end());
  if (argv.empty()) argv.push_back(program);

  close_descriptors_from(limits.cgroup != 0 ? init_memory_fd + 1 : init_report_fd + 1);
  for (int fd : {init_report_fd, init_cpu_fd, init_memory_fd}) fcntl(fd, F_SETFD, FD_CLOEXEC);
  signal(SIGPIPE, SIG_IGN);  // a checker gone before the report
  make_undumpable();         // the program may not trace this process or read its descriptors
  sigset_t child;
  sigemptyset(&child);
  sigaddset(&child, SIGCHLD);
  sigprocmask(SIG_BLOCK, &child, nullptr);
  if (!limits.in_box) {
    become_subreaper();
    // The checker's end is seen on the report's pipe, and the run ended
    // then: a parent-death signal would end this process first.
    set_parent_death_signal(0);
  }

  tree_watch w;
  tree_sample before;
  if (limits.cgroup != 0 && cgroup_sample(limits, &before))
    w.cgroup_cpu_before = before.cpu_seconds;
  // Compiled here: the program's process must not allocate.
  call_filter filter;
  init_report r;
  if (limits.in_box && !compile_call_filter(&filter)) {
    r.how = init_report::end::confine_failed;
    r.step = confine_step::seccomp;
    r.value = errno;
  } else if (!start_and_watch(limits, program, argv, limits.in_box ? &filter : nullptr, &w, &r)) {
    return 2;
  }
  // Reap until nothing is left; a process forked while the rest were killed
  // is killed in the next round.
  for (;;) {
    pid_t reaped;
    while ((reaped = waitpid(-1, nullptr, WNOHANG)) > 0) {
    }
    // Every process left below a subreaper has a child of it as an
    // ancestor: with no child left, nothing is left.
    if (reaped < 0 && errno == ECHILD) break;
    end_tree(limits);
    timespec pause{0, 1000L * 1000};
    nanosleep(&pause, nullptr);
  }
  if (!limits.in_box && limits.uid > 0) remove_ipc_objects_of(static_cast<uid_t>(limits.uid));
  // Everything has ended: the counts are whole.
  tree_sample last = sample_tree(limits, &w);
  r.cpu_seconds = last.cpu_seconds;
  r.peak_bytes = w.peak_bytes;
  if (limits.cgroup == 0) {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
#if defined(__APPLE__)
    r.peak_bytes = std::max<long long>(r.peak_bytes, usage.ru_maxrss);
#else
    r.peak_bytes =
        std::max<long long>(r.peak_bytes, static_cast<long long>(usage.ru_maxrss) * 1024);
#endif
  }
  report(r);
  return 0;
}

}  // namespace mxcalc_cases
