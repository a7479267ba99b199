#include "cases/box/runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "cases/box/janitor.h"
#include "cases/box/process_tree.h"
#include "cases/os/descriptors.h"
#include "cases/os/system_calls.h"
#include "cases/set/set_files.h"
#include "cases/text/escaping.h"

namespace mxcalc_cases {

namespace {

using clock_type = std::chrono::steady_clock;

// How long past its wall limit a run's init has to report before it is killed.
constexpr double init_grace_seconds = 5;

// The child's descriptors: 0-2 the streams, 3 the init's report, 4 and 5
// the cgroup's usage files (box_init.h), then in the box the init's own
// file, which bubblewrap binds.
constexpr int init_bind_fd = init_memory_fd + 1;

// Each process of a run may hold this many descriptors: solvers need a
// few, and each socket or pipe holds kernel buffers.
constexpr long run_open_files = 64;

// The cgroup's processes beyond the program's own: the init, and in the box
// bubblewrap's.
long overhead_processes(const run_plan& plan) {
  return plan.boxed ? 2 : 1;
}

struct run_files {
  int in = -1, out = -1, err = -1, report_read = -1, report_write = -1;
  int out_write = -1, err_write = -1;  // the child's ends, closed once it has them
  void close_all() {
    for (int* fd : {&in, &out, &err, &report_read, &report_write, &out_write, &err_write}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }
};

struct run_start;

struct running {
  const run_plan* plan = nullptr;
  const run_start* start = nullptr;
  pid_t pid = 0;
  size_t job = 0, slot = 0;
  clock_type::time_point started;
  run_files files;
  run_cgroup cgroup;
  std::string out, err;
  bool over = false;
};

// A file in dir that no path names, or -1.
int unnamed_file(const std::string& dir) {
#if defined(O_TMPFILE)
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string pattern = dir + "/run-XXXXXX";
  int made = mkstemp(pattern.data());
  if (made < 0) return -1;
  unlink(pattern.c_str());
  fcntl(made, F_SETFD, FD_CLOEXEC);
  return made;
}

// A private copy of the input (none: an empty one), read from its start.
int copy_of(const std::string& input_path, const std::string& dir, std::string* error) {
  int from = input_path.empty() ? -1 : open_set_file(input_path, error);
  if (from < 0 && !input_path.empty()) return -1;
  int to = unnamed_file(dir);
  bool ok = to >= 0;
  char block[1 << 16];
  long long copied = 0;
  for (ssize_t n; ok && from >= 0 && (n = read_some(from, block, sizeof block)) != 0;) {
    copied += n;
    ok = n > 0 && copied <= max_set_file_bytes && write_all(to, block, static_cast<size_t>(n));
  }
  int saved = copied > max_set_file_bytes ? EFBIG : errno;
  if (from >= 0) close(from);
  if (ok && lseek(to, 0, SEEK_SET) == 0) return to;
  if (to >= 0) close(to);
  *error = "cannot copy " + input_path + ": " + std::strerror(saved);
  return -1;
}

// A pipe whose read end (nonblocking) stays here and whose write end goes
// to the child.
bool stream_pipe(int* read_end, int* write_end) {
  int ends[2];
  if (pipe(ends) != 0) return false;
  *read_end = ends[0];
  *write_end = ends[1];
  return fcntl(ends[0], F_SETFD, FD_CLOEXEC) == 0 && fcntl(ends[1], F_SETFD, FD_CLOEXEC) == 0 &&
         fcntl(ends[0], F_SETFL, O_NONBLOCK) == 0;
}

bool open_files(const run_plan& plan, const std::string& input, run_files* f, std::string* error) {
  f->in = copy_of(input, plan.scratch, error);
  if (f->in < 0) return false;
  if (!stream_pipe(&f->out, &f->out_write) || !stream_pipe(&f->err, &f->err_write) ||
      !stream_pipe(&f->report_read, &f->report_write)) {
    *error = std::string("cannot make a run's pipes: ") + std::strerror(errno);
    f->close_all();
    return false;
  }
  return true;
}

// Moves each of sources to the descriptor of its index (-1: left closed);
// all others close.
void place_descriptors(const std::vector<int>& sources) {
  std::vector<int> high;
  high.reserve(sources.size());
  for (int fd : sources) high.push_back(fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 256));
  for (size_t i = 0; i < high.size(); ++i) {
    if (high[i] >= 0) {
      dup2(high[i], static_cast<int>(i));
    } else {
      close(static_cast<int>(i));
    }
  }
  close_descriptors_from(static_cast<int>(high.size()));
}

uid_t slot_uid(const run_plan& plan, size_t slot) {
  return plan.first_uid != 0 ? static_cast<uid_t>(plan.first_uid + slot) : 0;
}

// What every run of a batch starts with: its init's limits, and in the box
// bubblewrap's command line up to the init, which is the same for each run.
struct run_start {
  init_limits limits;
  std::vector<std::string> head;
};

std::vector<std::string> child_command(const run_plan& plan, const run_start& start, size_t slot) {
  init_limits limits = start.limits;
  limits.uid = static_cast<long>(slot_uid(plan, slot));
  std::vector<std::string> command = start.head;
  std::vector<std::string> rest = init_arguments(limits, plan.program, plan.argv);
  command.insert(command.end(), rest.begin(), rest.end());
  return command;
}

init_limits init_limits_of(const run_plan& plan) {
  init_limits limits;
  limits.cpu_seconds = plan.limits.cpu_seconds;
  limits.wall_seconds = plan.limits.wall();
  long long memory = static_cast<long long>(plan.limits.memory_mb) << 20;
  if (plan.cgroups.version != cgroup_version::none) {
    // The kernel counts the memory used; no address-space limit then, which
    // would count what is only reserved (a thread's stack, say).
    limits.cgroup = plan.cgroups.version == cgroup_version::v2 ? 2 : 1;
  } else {
    limits.memory_bytes = memory / 2 * 3;  // a backstop between two polls
    limits.tree_memory_bytes = memory;
  }
  limits.file_bytes = static_cast<long long>(plan.limits.output_bytes) + 1;
  limits.processes = plan.limits.processes;
  limits.open_files = run_open_files;
  limits.in_box = plan.boxed;
  return limits;
}

run_start run_start_of(const run_plan& plan, bool probe) {
  run_start start{init_limits_of(plan), {}};
  start.limits.probe = probe;
  if (plan.boxed) start.head = bwrap_arguments(plan.box, init_bind_fd);
  start.head.push_back(plan.boxed ? box_init_path : plan.init);
  return start;
}

// In the child: its cgroup, its descriptors, then bwrap or the init, which
// end with the checker even when it is killed without warning (bubblewrap's
// own --die-with-parent holds only for what it starts).
[[noreturn]] void exec_child(const run_plan& plan, const std::vector<std::string>& command,
                             const running& r, const std::string& workdir, pid_t checker) {
  set_parent_death_signal(SIGKILL);
  if (getppid() != checker) _exit(126);
  setpgid(0, 0);  // a group of its own, which the janitor can end
  bool joined = join_run_cgroup(r.cgroup);
  int saved = errno;
  const run_files& f = r.files;
  std::vector<int> fds{f.in,           f.out_write,  f.err_write,
                       f.report_write, r.cgroup.cpu, r.cgroup.memory};
  if (plan.boxed) fds.push_back(plan.box.init_fd);
  place_descriptors(fds);
  if (!joined) {
    const char* why = "cannot join the run's cgroup: ";
    (void)!write(2, why, std::strlen(why));
    (void)!write(2, std::strerror(saved), std::strlen(std::strerror(saved)));
    _exit(126);
  }
  if (!plan.boxed && chdir(workdir.c_str()) != 0) _exit(126);
  std::vector<char*> args;
  args.reserve(command.size() + 1);
  for (const std::string& a : command) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

// Reads what a stream's pipe holds now into text, up to cap and one byte
// more; at the end of the stream, or past the cap, the pipe is closed (a
// writer then gets SIGPIPE).
void take_stream(int* fd, std::string* text, size_t cap, bool* over) {
  char block[1 << 16];
  while (*fd >= 0) {
    ssize_t n = read_some(*fd, block, sizeof block);
    if (n < 0 && errno == EAGAIN) return;
    if (n > 0) text->append(block, static_cast<size_t>(n));
    if (n <= 0 || text->size() > cap) {
      close(*fd);
      *fd = -1;
    }
  }
  if (text->size() > cap) {
    *over = true;
    text->resize(cap);
  }
}

void take_streams(running* r, size_t cap) {
  take_stream(&r->files.out, &r->out, cap, &r->over);
  take_stream(&r->files.err, &r->err, cap, &r->over);
}

std::string read_report(int fd) {
  std::string text;
  char block[256];
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;)
    text.append(block, static_cast<size_t>(n));
  return text;
}

// What the cgroup adds to the init's report: the peak the kernel kept, and
// whether it killed or refused at the limit. The init's CPU time is the
// cgroup's since the program started; without a report, the whole.
void add_cgroup_usage(const running& r, run_outcome* o) {
  cgroup_usage usage;
  if (r.cgroup.dirs.empty() || !read_cgroup_usage(r.cgroup, &usage)) return;
  o->limits = r.cgroup.version;
  o->oom_kills = usage.oom_kills;
  o->limit_hits = usage.limit_hits;
  if (!o->started) o->report.cpu_seconds = usage.cpu_seconds;
  long long peak = usage.peak_bytes >= 0 ? usage.peak_bytes : usage.current_bytes;
  o->report.peak_bytes = std::max(o->report.peak_bytes, peak);
}

run_outcome outcome_of(running* r, const run_plan& plan) {
  run_outcome o;
  o.seconds = std::chrono::duration<double>(clock_type::now() - r->started).count();
  take_streams(r, plan.limits.output_bytes);
  o.out = std::move(r->out);
  o.err = std::move(r->err);
  o.output_over = r->over;
  o.started = parse_report(read_report(r->files.report_read), &o.report);
  add_cgroup_usage(*r, &o);
  if (!o.started) {
    // Without a report, what was written is bubblewrap's or the init's complaint.
    o.failure = plan.boxed ? "the sandbox could not run it" : "the run could not be started";
    if (!o.err.empty()) o.failure += ": " + escaped(o.err.substr(0, 300));
  }
  return o;
}

void end_run(const running& r, const run_plan& plan) {
  if (!plan.boxed) kill_descendants(r.pid);
  kill(r.pid, SIGKILL);
}

// Gives dir and all below it to uid (links themselves); false with errno.
bool give_tree_to(const std::string& dir, uid_t uid) {
  if (lchown(dir.c_str(), uid, uid) != 0) return false;
  std::error_code error;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    if (lchown(it->path().c_str(), uid, uid) != 0) return false;
  }
  if (error) errno = error.value();
  return !error;
}

std::string workdir_of(const run_plan& plan, size_t slot) {
  return plan.scratch + "/work-" + std::to_string(slot);
}

bool start_run(const run_plan& plan, const run_start& start, const std::string& input, running* r,
               std::string* error) {
  static unsigned long cgroups_made = 0;
  if (!open_files(plan, input, &r->files, error)) return false;
  std::string workdir = plan.workdir.empty() ? workdir_of(plan, r->slot) : plan.workdir;
  if (!plan.workdir.empty()) {
    uid_t uid = slot_uid(plan, r->slot);
    if (uid != 0 && !give_tree_to(plan.workdir, uid)) {
      *error = "cannot give " + plan.workdir + " to the run: " + std::strerror(errno);
      r->files.close_all();
      return false;
    }
  } else if (!plan.boxed) {
    std::error_code ignored;
    std::filesystem::remove_all(workdir, ignored);
    uid_t uid = slot_uid(plan, r->slot);
    if (mkdir(workdir.c_str(), 0700) != 0 || (uid != 0 && chown(workdir.c_str(), uid, uid) != 0)) {
      *error = "cannot make a working folder: " + std::string(std::strerror(errno));
      r->files.close_all();
      return false;
    }
  }
  if (plan.cgroups.version != cgroup_version::none) {
    cgroup_limits limits{
        static_cast<long long>(plan.limits.memory_mb) << 20,
        plan.limits.processes > 0 ? plan.limits.processes + overhead_processes(plan) : 0};
    if (!make_run_cgroup(plan.cgroups, run_cgroup_name(++cgroups_made), limits, &r->cgroup,
                         error)) {
      r->files.close_all();
      return false;
    }
  }
  std::vector<std::string> command = child_command(plan, start, r->slot);
  r->started = clock_type::now();
  pid_t checker = getpid();
  r->pid = fork();
  if (r->pid == 0) exec_child(plan, command, *r, workdir, checker);
  if (r->pid < 0) {
    *error = std::string("cannot start a run: ") + std::strerror(errno);
    r->files.close_all();
    remove_run_cgroup(&r->cgroup);
    return false;
  }
  setpgid(r->pid, r->pid);  // as the child does: whichever runs first
  // Without the box the init sees the checker's end itself and ends the run,
  // which a SIGKILL of its group would keep it from.
  if (plan.boxed) run_started(plan.janitor, r->pid);
  for (int* fd : {&r->files.report_write, &r->files.out_write, &r->files.err_write}) {
    close(*fd);
    *fd = -1;
  }
  close_cgroup_files(&r->cgroup);
  return true;
}

// Waits for a run to end and reaps it, telling the janitor in between,
// while its group's number is still its own.
void reap(const run_plan& plan, pid_t pid) {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  if (plan.boxed) run_ending(plan.janitor, pid);
  wait_for(pid, nullptr);
}

// SIGCHLD, written into a pipe that poll() watches, for the time of a batch.
int child_signal_pipe = -1;

void on_child_signal(int) {
  int saved = errno;
  (void)!write(child_signal_pipe, "c", 1);
  errno = saved;
}

struct child_signal_watch {
  int ends[2] = {-1, -1};
  struct sigaction before {};
  bool ok = false;
  child_signal_watch() {
    if (pipe(ends) != 0) return;
    for (int fd : ends) {
      fcntl(fd, F_SETFD, FD_CLOEXEC);
      fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    child_signal_pipe = ends[1];
    struct sigaction action {};
    action.sa_handler = on_child_signal;
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&action.sa_mask);
    ok = sigaction(SIGCHLD, &action, &before) == 0;
  }
  ~child_signal_watch() {
    if (ok) sigaction(SIGCHLD, &before, nullptr);
    child_signal_pipe = -1;
    for (int fd : ends) {
      if (fd >= 0) close(fd);
    }
  }
  void drain() const {
    char block[64];
    while (read(ends[0], block, sizeof block) > 0) {
    }
  }
  child_signal_watch(const child_signal_watch&) = delete;
  child_signal_watch& operator=(const child_signal_watch&) = delete;
};

// The runs of a batch: started, watched, reaped, and their cgroups removed.
class batch {
 public:
  explicit batch(int parallel) : slot_busy_(static_cast<size_t>(parallel), false) {}
  batch(const batch&) = delete;
  batch& operator=(const batch&) = delete;

  bool full() const { return active_.size() >= slot_busy_.size(); }
  bool idle() const { return active_.empty(); }

  // Starts input as job of plan, with start (which outlives the run); false
  // with the outcome of a run that could not start.
  bool start(const run_plan& plan, const run_start& start, size_t job, const std::string& input,
             run_outcome* failed) {
    running r;
    r.plan = &plan;
    r.start = &start;
    r.job = job;
    while (slot_busy_[r.slot]) ++r.slot;
    std::string error;
    if (!start_run(plan, start, input, &r, &error)) {
      failed->started = false;
      failed->failure = error;
      return false;
    }
    slot_busy_[r.slot] = true;
    active_.push_back(std::move(r));
    return true;
  }

  // Sleeps until something happens, then reaps each run that ended.
  void step(const std::function<void(size_t, const run_outcome&)>& done) {
    reap_ended(done);
    if (active_.empty()) return;
    std::vector<pollfd> fds{{signals_.ends[0], POLLIN, 0}};
    for (const running& r : active_) {
      for (int fd : {r.files.out, r.files.err}) {
        if (fd >= 0) fds.push_back({fd, POLLIN, 0});
      }
    }
    // Until the first backstop, or soon while a cgroup waits to be removed.
    auto backstop = [](const running& r) {
      return r.start->limits.wall_seconds + init_grace_seconds;
    };
    auto now = clock_type::now();
    double wait = 60;
    for (const running& r : active_) {
      wait = std::min(wait, backstop(r) - std::chrono::duration<double>(now - r.started).count());
    }
    if (!unremoved_.empty()) wait = std::min(wait, 0.01);
    if (!signals_.ok) wait = std::min(wait, 0.001);
    int timeout = static_cast<int>(std::max(0.0, wait) * 1000) + 1;
    poll(fds.data(), fds.size(), timeout);
    signals_.drain();
    for (running& r : active_) take_streams(&r, r.plan->limits.output_bytes);
    remove_unremoved();
    now = clock_type::now();
    for (const running& r : active_) {
      if (std::chrono::duration<double>(now - r.started).count() > backstop(r)) {
        end_run(r, *r.plan);
      }
    }
    reap_ended(done);
  }

  // Ends every run, reaps it and removes its cgroup.
  void stop() {
    for (const running& r : active_) end_run(r, *r.plan);
    for (running& r : active_) {
      reap(*r.plan, r.pid);
      r.files.close_all();
      unremoved_.push_back(r.cgroup);
    }
    active_.clear();
  }

  ~batch() {
    stop();
    // Each killed process leaves its cgroup once reaped, by an init, or by
    // this subreaper: rounds of that for up to 10 s, which a killed process
    // needs at the most on a machine whose every processor is busy.
    for (int round = 0; round < 5000 && !unremoved_.empty(); ++round) {
      while (waitpid(-1, nullptr, WNOHANG) > 0) {
      }
      remove_unremoved();
      if (!unremoved_.empty()) usleep(2000);
    }
  }

 private:
  void reap_ended(const std::function<void(size_t, const run_outcome&)>& done) {
    // Looked at before it is reaped (reap tells the janitor).
    siginfo_t info{};
    while (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid > 0) {
      pid_t pid = info.si_pid;
      info = siginfo_t{};
      auto r = std::find_if(active_.begin(), active_.end(),
                            [&](const running& a) { return a.pid == pid; });
      if (r == active_.end()) {
        // An orphan that came to this subreaper is reaped and forgotten.
        waitpid(pid, nullptr, 0);
        continue;
      }
      reap(*r->plan, pid);
      running ended = std::move(*r);
      active_.erase(r);
      run_outcome o = outcome_of(&ended, *ended.plan);
      slot_busy_[ended.slot] = false;
      ended.files.close_all();
      unremoved_.push_back(ended.cgroup);
      remove_unremoved();
      done(ended.job, o);
    }
  }

  void remove_unremoved() {
    std::vector<run_cgroup> left;
    for (run_cgroup& group : unremoved_) {
      if (!remove_run_cgroup(&group)) left.push_back(group);
    }
    unremoved_.swap(left);
  }

  std::vector<bool> slot_busy_;
  std::vector<running> active_;
  std::vector<run_cgroup> unremoved_;
  child_signal_watch signals_;
};

}  // namespace

bool run_stream(int parallel, const std::function<bool(run_request*)>& next, const run_done& done,
                const volatile std::sig_atomic_t* stop) {
  batch runs(parallel);
  // Each plan's start, made once; a map's nodes stay where they are.
  std::map<const run_plan*, run_start> starts;
  bool more = true, waiting = false;
  auto ended = [&](size_t job, const run_outcome& o) {
    more = done(job, o) && more;
    waiting = false;  // what next had not may be there now
  };
  for (;;) {
    if (*stop) {
      runs.stop();
      return false;
    }
    while (more && !waiting && !runs.full()) {
      run_request request;
      if (!next(&request)) {
        waiting = true;
        break;
      }
      auto found = starts.find(request.plan);
      if (found == starts.end()) {
        found = starts.emplace(request.plan, run_start_of(*request.plan, false)).first;
      }
      run_outcome failed;
      if (!runs.start(*request.plan, found->second, request.job, request.input, &failed)) {
        ended(request.job, failed);
      }
    }
    if (runs.idle() && (waiting || !more)) return true;
    runs.step(ended);
  }
}

bool run_jobs(const run_plan& plan, const std::vector<std::string>& inputs, int parallel,
              const run_done& done, const volatile std::sig_atomic_t* stop) {
  size_t next = 0;
  return run_stream(
      parallel,
      [&](run_request* r) {
        if (next == inputs.size()) return false;
        *r = {&plan, next, inputs[next]};
        ++next;
        return true;
      },
      done, stop);
}

bool probe_run(const run_plan& plan, init_report* report, std::string* error) {
  const run_start start = run_start_of(plan, true);
  batch runs(1);
  run_outcome o;
  if (!runs.start(plan, start, 0, "", &o)) {  // an empty input
    *error = o.failure;
    return false;
  }
  while (!runs.idle()) runs.step([&](size_t, const run_outcome& ended) { o = ended; });
  if (!o.started) {
    *error = o.failure;
    return false;
  }
  *report = o.report;
  return true;
}

}  // namespace mxcalc_cases
