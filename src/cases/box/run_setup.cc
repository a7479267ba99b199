#include "cases/box/run_setup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "cases/box/cgroup.h"
#include "cases/box/janitor.h"
#include "cases/box/process_tree.h"
#include "cases/box/sysv_objects.h"
#include "cases/os/descriptors.h"
#include "cases/os/paths.h"
#include "cases/os/program_hints.h"
#include "cases/os/system_calls.h"
#include "cases/text/escaping.h"

namespace mxcalc_cases {

namespace fs = std::filesystem;

namespace {

bool fail(std::string* error, const std::string& text) {
  *error = text;
  return false;
}

// As root, slot k of the sandboxed runs runs as a uid of its own, so that
// the process limit holds (root is exempt from it): 2^28 + 1024 times this
// process's ID (modulo 2^18) + k, apart from any concurrent check's.
uid_t first_slot_uid() {
  return (uid_t{1} << 28) + 1024 * (static_cast<uid_t>(getpid()) % (uid_t{1} << 18));
}

// The box's /tmp: at most this, and at most an eighth of the memory limit.
constexpr long long box_tmp_bytes = 64ll << 20;

}  // namespace

ipc_snapshot::~ipc_snapshot() {
  if (active) remove_new_ipc_objects(getuid(), before);
}

void ipc_snapshot::keep_from_now() {
  before = list_ipc_objects();
  active = true;
}

held_fds::~held_fds() {
  for (int fd : fds) close(fd);
}

namespace {

// The arguments that name existing files: the program runs in a folder of
// its own, so these are passed as absolute paths, which the box shows.
bool argument_files(const std::string& guarded, run_plan* plan, std::vector<std::string>* named,
                    std::string* error) {
  std::string set = guarded.empty() ? std::string() : absolute(guarded);
  if (!set.empty() && path_inside(plan->program, set)) {
    return fail(error,
                "the program lies in " + guarded + ", which it may not see: " + plan->argv[0]);
  }
  for (size_t i = 1; i < plan->argv.size(); ++i) {
    const std::string& arg = plan->argv[i];
    struct stat st {};
    if (arg.empty() || arg[0] == '-' || stat(arg.c_str(), &st) != 0) continue;
    std::string path = absolute(arg);
    if (!set.empty() && path_inside(path, set)) {
      return fail(error, "an argument of the program names a file of " + guarded +
                             ", which it may not see: " + arg);
    }
    named->push_back(path);
    plan->argv[i] = path;
  }
  return true;
}

// What the box shows for a path the program or an argument names: a folder
// as it is, a file with its folder; nothing for the root or a folder that
// no box shows.
void show(const std::string& path, std::vector<std::string>* shown) {
  struct stat st {};
  bool folder = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  std::string p = folder ? path : shown_for(path);
  for (const char* unshown : unshown_folders) {
    if (p == unshown) return;
  }
  if (p != "/") shown->push_back(p);
}

// Every executable that can solve an instance and that the box may not
// show: this one, and each mxcalc, mxcalc-generate and mxcalc-cases on the
// search path, but the program under test itself.
std::vector<std::string> solvers(const std::string& program) {
  std::vector<std::string> found{absolute(self_executable())};
  for (const char* name : {"mxcalc", "mxcalc-generate", "mxcalc-cases"}) {
    std::string path, error;
    if (find_program(name, &path, &error)) found.push_back(absolute(path));
  }
  found.erase(std::remove(found.begin(), found.end(), program), found.end());
  return found;
}

// The box's settings; false with the reason when it cannot be had here.
bool plan_box(const run_options& o, const std::string& guarded, const std::string& scratch,
              const std::vector<std::string>& named, run_plan* plan, held_fds* held,
              std::string* why) {
#if !defined(__linux__)
  (void)o, (void)guarded, (void)scratch, (void)named, (void)plan, (void)held;
  *why = "the sandbox needs Linux";
  return false;
#else
  box_plan& box = plan->box;
  box.bwrap = find_bwrap();
  if (box.bwrap.empty()) {
    *why = "bubblewrap (bwrap) is not installed";
    return false;
  }
  show(plan->program, &box.shown);
  for (const std::string& path : named) show(path, &box.shown);
  box.writable = plan->workdir;
  for (const std::string& dir : o.allow) box.shown.push_back(absolute(dir));
  box.hidden = {absolute(scratch)};
  if (!guarded.empty()) box.hidden.push_back(absolute(guarded));
  for (const auto& path : o.hidden) box.hidden.push_back(absolute(path));
  for (const auto& path : solvers(plan->program)) box.hidden.push_back(path);
  long long memory = static_cast<long long>(o.limits.memory_mb) << 20;
  box.tmp_bytes = memory > 0 ? std::min(box_tmp_bytes, memory / 8) : box_tmp_bytes;
  int fd = open(plan->init.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) {
    *why = "cannot open " + plan->init;
    return false;
  }
  held->fds.push_back(fd);
  box.init_fd = fd;
  box.as_root = geteuid() == 0;
  plan->boxed = true;
  return true;
#endif
}

// A cgroup made, joined by a process and removed: whether runs can use place.
bool cgroups_work(const cgroup_place& place, std::string* why) {
  run_cgroup group;
  if (!make_run_cgroup(place, run_cgroup_name(0), {}, &group, why)) return false;
  pid_t pid = fork();
  if (pid == 0) _exit(join_run_cgroup(group) ? 0 : errno);
  int status = 0;
  if (pid > 0) wait_for(pid, &status);
  bool joined = pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  if (!joined) {
    *why = "cannot move a process into " + group.dirs[0] + ": " +
           std::strerror(pid > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : errno);
  }
  remove_run_cgroup_within(&group, 100);
  return joined;
}

// Where the runs' cgroups go; false with the error for a --cgroup DIR that
// cannot hold them. *note says why the limits are per process.
bool settle_cgroups(const run_options& o, cgroup_place* place, std::string* note,
                    std::string* error) {
  *place = find_cgroup_place(o.cgroup);
  std::string why = place->why_not;
  if (place->version != cgroup_version::none) {
    remove_left_cgroups(*place, 0, 1);  // of checks killed before they could
    if (!cgroups_work(*place, &why)) *place = cgroup_place{};
  }
  bool given = !o.cgroup.empty() && o.cgroup != "off";
  if (place->version == cgroup_version::none && given) {
    return fail(error, o.command + ": --cgroup " + o.cgroup + ": " + why);
  }
  if (place->version == cgroup_version::none) *note = why;
  return true;
}

// Whether a probe found the program startable, else false with the error.
bool probe_verdict(const run_options& o, const run_plan& plan, const init_report& probe,
                   std::string* error) {
  if (probe.how == init_report::end::exec_failed) {
    bool own_uid = plan.first_uid != 0 && probe.value == EACCES;
    return fail(error,
                o.command + ": cannot run " + o.program[0] + ": " + std::strerror(probe.value) +
                    (own_uid ? " (as root each run has a uid of its own: the program and the "
                               "folders above it must be open to others)"
                             : program_hint(o.program[0])));
  }
  if (probe.how == init_report::end::confine_failed) {
    return fail(error, o.command + ": the run cannot be confined: " + step_name(probe.step) + ": " +
                           std::strerror(probe.value) + " (nothing was run)");
  }
  return true;
}

// Chooses the isolation and probes that the program starts there; false
// with the error. *note is the line for a check that runs without the
// sandbox it asked for.
bool settle_isolation(const run_options& o, const std::string& guarded,
                      const std::vector<std::string>& named, run_plan* plan, held_fds* held,
                      std::string* note, std::string* error) {
  std::string why;
  if (geteuid() == 0) plan->first_uid = first_slot_uid();
  if (o.isolation != isolation_mode::off) {
    run_plan boxed = *plan;
    held_fds fds;
    init_report probe;
    if (plan_box(o, guarded, plan->scratch, named, &boxed, &fds, &why) &&
        probe_run(boxed, &probe, &why)) {
      if (!probe_verdict(o, boxed, probe, error)) return false;
      *plan = boxed;
      held->fds.swap(fds.fds);
      return true;
    }
    // bubblewrap's own words name the step that failed; the cause comes first.
    why = one_line(why);
    if (std::string cause = namespace_obstacle(); !cause.empty()) why = cause + "; " + why;
    if (o.isolation == isolation_mode::on) return fail(error, o.command + ": no sandbox: " + why);
    // Root's runs are never left unboxed by surprise.
    if (geteuid() == 0) {
      return fail(error, o.command + ": the sandbox cannot start here: " + why +
                             "; as root a check runs only in it: run where bubblewrap can make "
                             "namespaces (a container that allows them), or pass --isolation off");
    }
    *note = "running without the sandbox: " + why;
  } else {
    *note = "running without the sandbox (--isolation off)";
  }
  init_report probe;
  if (!probe_run(*plan, &probe, &why)) return fail(error, o.command + ": " + why);
  return probe_verdict(o, *plan, probe, error);
}

// The init: beside this executable (a build), else in ../libexec/mxcalc
// from its folder (an install; cmake/packaging.cmake puts it there).
std::string find_init(const std::string& self) {
  fs::path dir = fs::path(self).parent_path();
  for (const fs::path& p :
       {dir / init_program_name, dir / ".." / "libexec" / "mxcalc" / init_program_name}) {
    struct stat st {};
    if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0) {
      return absolute(p.string());
    }
  }
  return {};
}

}  // namespace

bool prepare_runs(const run_options& o, const std::string& guarded, size_t output_bytes,
                  run_setup* s, std::string* error) {
  run_plan& plan = s->plan;
  std::string why;
  if (!find_program(o.program[0], &plan.program, &why)) {
    return fail(error, o.command + ": " + why + program_hint(o.program[0]));
  }
  plan.program = absolute(plan.program);
  plan.argv = o.program;
  std::string self = self_executable();
  if (self.empty()) {
    std::string cause = namespace_obstacle();
    return fail(error, o.command + ": cannot find mxcalc-cases' own executable" +
                           (cause.empty() ? "" : ": " + cause));
  }
  plan.init = o.init.empty() ? find_init(self) : o.init;
  if (plan.init.empty()) {
    return fail(error, o.command + ": cannot find " + init_program_name + " beside " + self +
                           " or in ../libexec/mxcalc from there");
  }
  std::vector<std::string> named;
  if (!argument_files(guarded, &plan, &named, error)) return false;
  plan.limits = o.limits;
  plan.limits.output_bytes = output_bytes;
  if (!o.workdir.empty()) plan.workdir = absolute(o.workdir);
  // The folder, then at once its janitor, which removes it and the runs'
  // cgroups (where they may be) should this process be killed.
  if (!s->scratch.make()) {
    return fail(error, o.command + ": cannot make a temporary directory: " + std::strerror(errno));
  }
  plan.scratch = s->scratch.path;
  // A run as the same user (without the box) may neither trace this process
  // nor its janitor, which a tracer killed mid-attach leaves stopped, nor
  // open their descriptors.
  make_undumpable();
  s->scratch.janitor = plan.janitor = start_janitor(s->scratch.path, find_cgroup_place(o.cgroup));
  become_subreaper();  // what escapes an init comes here, to be ended
  if (!settle_cgroups(o, &plan.cgroups, &s->limits_note, error)) return false;
  s->ipc.keep_from_now();  // before the probe, which starts the program too
  s->ipc.active = geteuid() != 0;
  if (!settle_isolation(o, guarded, named, &plan, &s->held, &s->note, error)) return false;
  // The box has IPC of its own; a run's own uid has its objects removed by its init.
  s->ipc.active = !plan.boxed && plan.first_uid == 0;
  return true;
}

bool plan_like(const run_setup& base, const run_options& o, const std::string& guarded,
               size_t output_bytes, run_plan* plan, std::string* error) {
  *plan = base.plan;
  std::string why;
  if (!find_program(o.program[0], &plan->program, &why)) {
    return fail(error, o.command + ": " + why + program_hint(o.program[0]));
  }
  plan->program = absolute(plan->program);
  plan->argv = o.program;
  std::vector<std::string> named;
  if (!argument_files(guarded, plan, &named, error)) return false;
  plan->limits = o.limits;
  plan->limits.output_bytes = output_bytes;
  plan->workdir = o.workdir.empty() ? std::string() : absolute(o.workdir);
  if (plan->boxed) {
    box_plan& box = plan->box;
    box.shown.clear();
    show(plan->program, &box.shown);
    for (const std::string& path : named) show(path, &box.shown);
    for (const std::string& dir : o.allow) box.shown.push_back(absolute(dir));
    box.writable = plan->workdir;
    for (const auto& path : o.hidden) box.hidden.push_back(absolute(path));
    // Every solver is hidden but the program under test.
    box.hidden.erase(std::remove(box.hidden.begin(), box.hidden.end(), plan->program),
                     box.hidden.end());
    long long memory = static_cast<long long>(o.limits.memory_mb) << 20;
    box.tmp_bytes = memory > 0 ? std::min(box_tmp_bytes, memory / 8) : box_tmp_bytes;
  }
  return true;
}

}  // namespace mxcalc_cases
