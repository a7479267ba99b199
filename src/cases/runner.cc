#include "cases/runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "cases/janitor.h"
#include "cases/process_tree.h"
#include "cases/set_files.h"
#include "cases/system_calls.h"

namespace mxcalc_cases {

namespace {

using clock_type = std::chrono::steady_clock;

// How long past its wall limit a run's init has to report before it is killed.
constexpr double init_grace_seconds = 5;

// The child's descriptors: 0-2 the streams, 3 the init's report, then in
// the box the init's own file, which bubblewrap binds.
constexpr int init_bind_fd = init_report_fd + 1;

// The parent's descriptors of one run; -1 marks one that is not open. Copies share the same
// descriptors and nothing closes them automatically, so close_all belongs on one copy, after the
// last use of the others.
struct run_files {
  int in = -1, out = -1, err = -1, report_read = -1, report_write = -1;
  void close_all() {
    for (int* fd : {&in, &out, &err, &report_read, &report_write}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }
};

// job indexes the inputs. slot is a number below parallel that no other active run holds, because
// the working folder and, as root in the box, the uid derive from it.
struct running {
  pid_t pid = 0;
  size_t job = 0, slot = 0;
  clock_type::time_point started;
  run_files files;
};

// A file in dir that no path names, or -1.
int unnamed_file(const std::string& dir) {
#if defined(O_TMPFILE)
  // Not every file system supports O_TMPFILE, so a failure here falls through to mkstemp.
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string pattern = dir + "/run-XXXXXX";
  int made = mkstemp(pattern.data());
  if (made < 0) return -1;
  // Once unlinked, the file lives only as long as its descriptors, so no run leaves one to clean
  // up.
  unlink(pattern.c_str());
  fcntl(made, F_SETFD, FD_CLOEXEC);
  return made;
}

// write may take only a part, so the rest is offered again. A result of 0 counts as a failure,
// which keeps the loop from spinning.
bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A private copy of the input (none: an empty one), read from its start.
int copy_of(const std::string& input_path, const std::string& dir, std::string* error) {
  int from = input_path.empty() ? -1 : open_set_file(input_path, error);
  if (from < 0 && !input_path.empty()) return -1;
  int to = unnamed_file(dir);
  bool ok = to >= 0;
  char block[1 << 16];
  long long copied = 0;
  for (ssize_t n; ok && from >= 0 && (n = read(from, block, sizeof block)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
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

// On failure nothing stays open. The pipe's numbers enter f only after pipe has succeeded, so
// close_all never sees unset ones.
bool open_files(const run_plan& plan, const std::string& input, run_files* f, std::string* error) {
  int pipe_fds[2];
  f->in = copy_of(input, plan.scratch, error);
  if (f->in < 0) return false;
  f->out = unnamed_file(plan.scratch);
  f->err = unnamed_file(plan.scratch);
  if (f->out < 0 || f->err < 0 || pipe(pipe_fds) != 0) {
    *error = std::string("cannot make a run's files: ") + std::strerror(errno);
    f->close_all();
    return false;
  }
  f->report_read = pipe_fds[0];
  f->report_write = pipe_fds[1];
  fcntl(f->report_read, F_SETFD, FD_CLOEXEC);
  fcntl(f->report_write, F_SETFD, FD_CLOEXEC);
  // Lets read_report stop at an empty pipe even if some process still holds the writing end.
  fcntl(f->report_read, F_SETFL, O_NONBLOCK);
  return true;
}

// Moves each of sources to the descriptor of its index; all others close.
void place_descriptors(const std::vector<int>& sources) {
  // Two steps, because a direct dup2 could overwrite a source not yet moved: with sources {5, 0},
  // placing 5 at 0 would lose the second. The copies from 256 up are out of the way, and dup2
  // clears close-on-exec, so the placed ones survive execv.
  std::vector<int> high;
  for (int fd : sources) high.push_back(fcntl(fd, F_DUPFD_CLOEXEC, 256));
  for (size_t i = 0; i < high.size(); ++i) dup2(high[i], static_cast<int>(i));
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
  // The box's /tmp counts against the memory limit: 1024 MiB with a 64 MiB /tmp leaves 960 MiB per
  // process. A limit of 0 means none and stays 0.
  limits.memory_bytes = plan.boxed && memory > 0 ? memory - plan.box.tmp_bytes : memory;
  // One byte beyond the cap, so that read_back can tell an output that just fills the cap from one
  // that goes over it.
  limits.file_bytes = static_cast<long long>(plan.limits.output_bytes) + 1;
  limits.processes = plan.limits.processes;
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

// In the child: its descriptors, then bwrap or the init, which end with
// the checker even when it is killed without warning (bubblewrap's own
// --die-with-parent holds only for what it starts).
[[noreturn]] void exec_child(const run_plan& plan, const std::vector<std::string>& command,
                             const run_files& f, const std::string& workdir, pid_t checker) {
  set_parent_death_signal(SIGKILL);
  if (getppid() != checker) _exit(126);
  setpgid(0, 0);  // a group of its own, which the janitor can end
  std::vector<int> fds{f.in, f.out, f.err, f.report_write};
  if (plan.boxed) fds.push_back(plan.box.init_fd);
  place_descriptors(fds);
  if (!plan.boxed && chdir(workdir.c_str()) != 0) _exit(126);
  std::vector<char*> args;
  for (const std::string& a : command) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

// The whole of fd from its start, at most cap bytes and one more.
std::string read_back(int fd, size_t cap, bool* over) {
  // pread takes its own offset, so it does not matter where the child's writes left the shared
  // one. With a cap of 10, a file of 10 bytes comes back whole, and one of 11 is cut to 10 with
  // *over set.
  std::string text;
  char block[1 << 16];
  off_t at = 0;
  for (ssize_t n; text.size() <= cap && (n = pread(fd, block, sizeof block, at)) != 0; at += n) {
    if (n < 0 && errno == EINTR) {
      // The loop still adds n to at after continue; -1 would move the offset back.
      n = 0;
      continue;
    }
    if (n < 0) break;
    text.append(block, static_cast<size_t>(n));
  }
  *over = text.size() > cap;
  if (*over) text.resize(cap);
  return text;
}

std::string read_report(int fd) {
  std::string text;
  char block[256];
  for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;)
    text.append(block, static_cast<size_t>(n));
  return text;
}

// Needs a run that has been reaped and whose files are still open. Whether it started is decided
// by the report alone, not by the exit status.
run_outcome outcome_of(const running& r, const run_plan& plan) {
  run_outcome o;
  o.seconds = std::chrono::duration<double>(clock_type::now() - r.started).count();
  bool out_over = false, err_over = false;
  o.out = read_back(r.files.out, plan.limits.output_bytes, &out_over);
  o.err = read_back(r.files.err, plan.limits.output_bytes, &err_over);
  o.output_over = out_over || err_over;
  o.started = parse_report(read_report(r.files.report_read), &o.report);
  if (!o.started) {
    // Without a report, what was written is bubblewrap's or the init's complaint.
    o.failure = plan.boxed ? "the sandbox could not run it" : "the run could not be started";
    if (!o.err.empty()) o.failure += ": " + escaped(o.err.substr(0, 300));
  }
  return o;
}

// Only sends the signals; the caller must still reap r.pid. Without the box the descendants go
// first, because once the init is dead its children get another parent and can no longer be found
// through it.
void end_run(const running& r, const run_plan& plan) {
  if (!plan.boxed) kill_descendants(r.pid);
  kill(r.pid, SIGKILL);
}

// Named by slot, not by job, so there are never more folders than parallel runs; start_run empties
// one before using it again.
std::string workdir_of(const run_plan& plan, size_t slot) {
  return plan.scratch + "/work-" + std::to_string(slot);
}

bool start_run(const run_plan& plan, const run_start& start, const std::string& input, running* r,
               std::string* error) {
  if (!open_files(plan, input, &r->files, error)) return false;
  std::string workdir = workdir_of(plan, r->slot);
  if (!plan.boxed) {
    std::error_code ignored;
    std::filesystem::remove_all(workdir, ignored);
    uid_t uid = slot_uid(plan, r->slot);
    if (mkdir(workdir.c_str(), 0700) != 0 || (uid != 0 && chown(workdir.c_str(), uid, uid) != 0)) {
      *error = "cannot make a working folder: " + std::string(std::strerror(errno));
      r->files.close_all();
      return false;
    }
  }
  std::vector<std::string> command = child_command(plan, start, r->slot);
  r->started = clock_type::now();
  pid_t checker = getpid();
  r->pid = fork();
  if (r->pid == 0) exec_child(plan, command, r->files, workdir, checker);
  if (r->pid < 0) {
    *error = std::string("cannot start a run: ") + std::strerror(errno);
    r->files.close_all();
    return false;
  }
  setpgid(r->pid, r->pid);  // as the child does: whichever runs first
  // Without the box the init sees the checker's end itself and ends the run,
  // which a SIGKILL of its group would keep it from.
  if (plan.boxed) run_started(plan.janitor, r->pid);
  close(r->files.report_write);
  r->files.report_write = -1;
  return true;
}

// Waits for a run to end and reaps it, telling the janitor in between,
// while its group's number is still its own.
void reap(const run_plan& plan, pid_t pid) {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  if (plan.boxed) run_ending(plan.janitor, pid);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

// A name with a slash is tried only as it stands. On success *error still holds text, so only the
// result counts.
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
    // An empty entry means the current folder, also at the end: for "/bin:" the second round has
    // at = 5 and end = 5, which gives ".".
    size_t end = std::min(dirs.find(':', at), dirs.size());
    std::string candidate = end > at ? dirs.substr(at, end - at) : ".";
    candidate += '/';
    candidate += name;
    if (usable(candidate)) return true;
    at = end + 1;
  }
  return false;
}

bool run_jobs(const run_plan& plan, const std::vector<std::string>& inputs, int parallel,
              const std::function<void(size_t, const run_outcome&)>& done,
              const volatile std::sig_atomic_t* stop) {
  const run_start start = run_start_of(plan, false);
  const double backstop = start.limits.wall_seconds + init_grace_seconds;
  std::vector<running> active;
  std::vector<bool> slot_busy(static_cast<size_t>(parallel), false);
  size_t next = 0;
  auto finish = [&](size_t i, const run_outcome& o) {
    running r = active[i];
    active.erase(active.begin() + static_cast<long>(i));
    slot_busy[r.slot] = false;
    r.files.close_all();
    done(r.job, o);
  };
  while (next < inputs.size() || !active.empty()) {
    if (*stop) {
      for (const running& r : active) end_run(r, plan);
      for (running& r : active) {
        reap(plan, r.pid);
        r.files.close_all();
      }
      return false;
    }
    while (static_cast<int>(active.size()) < parallel && next < inputs.size()) {
      running r;
      r.job = next++;
      while (slot_busy[r.slot]) ++r.slot;
      std::string error;
      if (!start_run(plan, start, inputs[r.job], &r, &error)) {
        run_outcome failed;
        failed.started = false;
        failed.failure = error;
        done(r.job, failed);
        continue;
      }
      slot_busy[r.slot] = true;
      active.push_back(r);
    }
    // Looked at before it is reaped (reap tells the janitor).
    siginfo_t info{};
    if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid > 0) {
      pid_t pid = info.si_pid;
      bool run = false;
      for (size_t i = 0; i < active.size() && !run; ++i) {
        if (active[i].pid != pid) continue;
        run = true;
        reap(plan, pid);
        finish(i, outcome_of(active[i], plan));
      }
      // An orphan that came to this subreaper is reaped and forgotten.
      if (!run) waitpid(pid, nullptr, 0);
      continue;
    }
    auto now = clock_type::now();
    for (const running& r : active) {
      if (std::chrono::duration<double>(now - r.started).count() > backstop) end_run(r, plan);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool probe_run(const run_plan& plan, init_report* report, std::string* error) {
  running r;
  if (!start_run(plan, run_start_of(plan, true), "", &r, error)) return false;  // an empty input
  reap(plan, r.pid);
  run_outcome o = outcome_of(r, plan);
  r.files.close_all();
  if (!o.started) {
    *error = o.failure;
    return false;
  }
  *report = o.report;
  return true;
}

}  // namespace mxcalc_cases
