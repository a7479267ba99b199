#include "cases/run_setup.h"

#include "cases/commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "cases/process_tree.h"
#include "cases/system_calls.h"

namespace mxcalc_cases {

namespace fs = std::filesystem;

namespace {

// As root, slot k of the sandboxed runs runs as a uid of its own, so that
// the process limit holds (root is exempt from it): 2^28 + 1024 times this
// process's ID (modulo 2^18) + k, apart from any concurrent check's.
uid_t first_slot_uid() {
  return (uid_t{1} << 28) + 1024 * (static_cast<uid_t>(getpid()) % (uid_t{1} << 18));
}

// The box's /tmp: at most this, and at most an eighth of the memory limit.
constexpr long long box_tmp_bytes = 64ll << 20;

}  // namespace

volatile std::sig_atomic_t interrupted = 0;

namespace {

void on_signal(int sig) {
  interrupted = sig;
}

}  // namespace

void end_on_signals() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

scratch_dir::scratch_dir() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/mxcalc-cases-XXXXXX";
  if (mkdtemp(pattern.data()) != nullptr) path = pattern;
}

scratch_dir::~scratch_dir() {
  std::error_code ignored;
  if (!path.empty()) fs::remove_all(path, ignored);
}

held_fds::~held_fds() {
  for (int fd : fds) close(fd);
}

// A word for a POSIX shell: as it is when it is plain, else single-quoted.
std::string shell_word(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789_./=:,+-@%") == std::string::npos) {
    return word;
  }
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string reproduce_line(const std::vector<std::string>& program, const fs::path& input) {
  std::string line;
  for (const auto& word : program) {
    if (!line.empty()) line += ' ';
    line += shell_word(word);
  }
  line += " < ";
  line += shell_word(input.string());
  return line;
}

std::string absolute(const std::string& path) {
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(fs::absolute(path), error);
  return error ? fs::absolute(path).string() : canonical.string();
}

namespace {

// The arguments that name existing files: the program runs in a folder of
// its own, so these are passed as absolute paths (in the box, as the paths
// it binds them to).
int argument_files(const std::string& guarded, run_plan* plan) {
  std::string set = absolute(guarded);
  for (size_t i = 1; i < plan->argv.size(); ++i) {
    const std::string& arg = plan->argv[i];
    struct stat st {};
    if (arg.empty() || arg[0] == '-' || stat(arg.c_str(), &st) != 0) continue;
    std::string path = absolute(arg);
    if (path_inside(path, set)) {
      return setup_error("an argument of the program names a file of " + guarded +
                         ", which it may not see: " + arg);
    }
    plan->argument_files.emplace_back(i, path);
    plan->argv[i] = path;
  }
  return 0;
}

// The box's settings; false with the reason when it cannot be had here.
bool plan_box(const check_options& o, const std::string& guarded, const std::string& scratch,
              run_plan* plan, held_fds* held, std::string* why) {
#if !defined(__linux__)
  *why = "the sandbox needs Linux";
  return false;
#else
  box_plan& box = plan->box;
  box.bwrap = find_bwrap();
  if (box.bwrap.empty()) {
    *why = "bubblewrap (bwrap) is not installed";
    return false;
  }
  box.hidden = {absolute(guarded), absolute(scratch)};
  for (const auto& r : o.reports) box.hidden.push_back(absolute(r.path));
  long long memory = static_cast<long long>(o.limits.memory_mb) << 20;
  box.tmp_bytes = memory > 0 ? std::min(box_tmp_bytes, memory / 8) : box_tmp_bytes;
  std::vector<std::string> bound{plan->self, plan->program};
  for (const auto& [index, path] : plan->argument_files) bound.push_back(path);
  for (size_t k = 0; k < bound.size(); ++k) {
    int fd = open(bound[k].c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
      *why = "cannot open " + bound[k];
      return false;
    }
    held->fds.push_back(fd);
    box.bind_fds.push_back(fd);
    box.bind_targets.push_back(box_path(k, bound[k]));
  }
  if (geteuid() == 0) {
    plan->first_uid = first_slot_uid();
    box.as_root = true;
  }
  plan->boxed = true;
  return true;
#endif
}

// Chooses the isolation and probes that the program starts there.
// Returns 0, or 2 after the error; *note is the line for a check that runs
// without the sandbox it asked for.
int settle_isolation(const check_options& o, const std::string& guarded, run_plan* plan,
                     held_fds* held, std::string* note) {
  const std::string& shown_name = o.program[0];
  std::string why;
  if (o.isolation != "off") {
    run_plan boxed = *plan;
    held_fds fds;
    init_report probe;
    if (plan_box(o, guarded, plan->scratch, &boxed, &fds, &why) && probe_run(boxed, &probe, &why)) {
      if (probe.how == init_report::end::exec_failed) {
        return setup_error(o.command + ": cannot run " + shown_name + ": " +
                           std::strerror(probe.value));
      }
      *plan = boxed;
      held->fds.swap(fds.fds);
      return 0;
    }
    if (o.isolation == "on") return setup_error(o.command + ": no sandbox: " + why);
    *note = "running without the sandbox: " + why;
  } else {
    *note = "running without the sandbox (--isolation off)";
  }
  init_report probe;
  if (!probe_run(*plan, &probe, &why)) return setup_error(o.command + ": " + why);
  if (probe.how == init_report::end::exec_failed) {
    return setup_error(o.command + ": cannot run " + shown_name + ": " +
                       std::strerror(probe.value));
  }
  return 0;
}

}  // namespace

int prepare_runs(const check_options& o, const std::string& guarded, size_t output_bytes,
                 run_setup* s) {
  run_plan& plan = s->plan;
  std::string error;
  if (!find_program(o.program[0], &plan.program, &error))
    return setup_error(o.command + ": " + error);
  plan.program = absolute(plan.program);
  plan.argv = o.program;
  plan.self = self_executable();
  if (plan.self.empty())
    return setup_error(o.command + ": cannot find mxcalc-cases' own executable");
  if (int status = argument_files(guarded, &plan)) return status;
  plan.limits = o.limits;
  plan.limits.output_bytes = output_bytes;
  if (s->scratch.path.empty())
    return setup_error(o.command + ": cannot make a temporary directory");
  plan.scratch = s->scratch.path;
  become_subreaper();  // what escapes an init comes here, to be ended
  if (int status = settle_isolation(o, guarded, &plan, &s->held, &s->note)) return status;
  if (!s->note.empty() && o.isolation != "off") std::cerr << "mxcalc-cases: " << s->note << "\n";
  return 0;
}

}  // namespace mxcalc_cases
