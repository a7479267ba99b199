// check: runs a program on every case of a set and judges each run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "cases/commands.h"
#include "cases/process_tree.h"
#include "cases/reports.h"
#include "cases/runner.h"
#include "cases/set_files.h"
#include "cases/system_calls.h"

namespace mxcalc_cases {

namespace fs = std::filesystem;

namespace {

// The type a signal handler may write to; run_jobs is given its address and so learns of the
// signal.
volatile std::sig_atomic_t interrupted = 0;

// Only sets the flag: ending the runs and removing files need calls a handler may not make, so
// that is left to check_command.
void on_interrupt(int) {
  interrupted = 1;
}

// As root, slot k of the sandboxed runs runs as a uid of its own, so that
// the process limit holds (root is exempt from it): 2^28 + 1024 times this
// process's ID (modulo 2^18) + k, apart from any concurrent check's.
uid_t first_slot_uid() {
  // 1024 uids a check match the highest -j, so blocks of different process IDs do not overlap.
  // Process 5000 gets 268435456 + 5120000 = 273555456; the highest uid possible is 2^29 - 1, well
  // within 32 bits.
  return (uid_t{1} << 28) + 1024 * (static_cast<uid_t>(getpid()) % (uid_t{1} << 18));
}

// The box's /tmp: at most this, and at most an eighth of the memory limit.
constexpr long long box_tmp_bytes = 64ll << 20;

struct report_request {
  std::string kind, path;
};

struct check_options {
  // 0 until -j is given; parse_check then puts in the number of usable processors.
  int parallel = 0;
  run_limits limits;
  long output_mb = 0;  // 0: from the set
  // auto falls back to running without the box, on makes that an error, and off does not try the
  // box.
  std::string isolation = "auto";
  std::vector<report_request> reports;
  bool quiet = false;
  std::string color = "auto";
  std::string dir;
  // The name as typed, then its arguments; not empty once parse_check has returned 0.
  std::vector<std::string> program;
};

const char* const check_usage =
    "usage: mxcalc-cases check [-j N] [--time-limit SECONDS] [--wall-limit SECONDS]\n"
    "                          [--memory-limit MB] [--output-limit MB] [--process-limit N]\n"
    "                          [--isolation auto|on|off] [--report json:FILE]\n"
    "                          [--report junit:FILE] [--report tap:FILE]\n"
    "                          [-q] [--color auto|always|never] DIR -- PROGRAM [ARG...]";

bool one_of(const std::string& value, std::initializer_list<const char*> allowed) {
  return std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return value == a; });
}

// Reads the options; returns 0, or 2 after the error.
int parse_check(const args& a, check_options* o) {
  size_t i = 0;
  // Stops at the first "--"; a later one belongs to the program's own arguments.
  for (; i < a.size() && a[i] != "--"; ++i) {
    const std::string& arg = a[i];
    // Guards each ++i below: without it an option at the end would read past the arguments, or
    // take the "--" for its value.
    bool has_value = i + 1 < a.size() && a[i + 1] != "--";
    long n = 0;
    // In this chain a numeric option parses its value within the condition. If that fails, no
    // later option matches and the branch for bad options is reached, where arg still refers to
    // the option and not to its value.
    if (arg == "-q") {
      o->quiet = true;
    } else if (arg == "-j" && has_value && parse_count(a[++i], 1, 1024, &n)) {
      o->parallel = static_cast<int>(n);
    } else if (arg == "--time-limit" && has_value &&
               parse_seconds(a[++i], &o->limits.cpu_seconds)) {
    } else if (arg == "--wall-limit" && has_value &&
               parse_seconds(a[++i], &o->limits.wall_seconds)) {
    } else if (arg == "--memory-limit" && has_value && parse_count(a[++i], 0, 1 << 20, &n)) {
      o->limits.memory_mb = n;
    } else if (arg == "--output-limit" && has_value && parse_count(a[++i], 1, 1 << 20, &n)) {
      o->output_mb = n;
    } else if (arg == "--process-limit" && has_value && parse_count(a[++i], 0, 1 << 20, &n)) {
      o->limits.processes = n;
    } else if (arg == "--isolation" && has_value && one_of(a[i + 1], {"auto", "on", "off"})) {
      // Unlike the numbers, the word is looked at with i + 1 first, and i moves on only once it is
      // known to be allowed.
      o->isolation = a[++i];
    } else if (arg == "--color" && has_value && one_of(a[i + 1], {"auto", "always", "never"})) {
      o->color = a[++i];
    } else if (arg == "--report" && has_value) {
      const std::string& request = a[++i];
      // Splits at the first colon, so the path may hold more of them: "json:a:b" is kind json and
      // file "a:b".
      size_t colon = request.find(':');
      std::string kind = request.substr(0, colon);
      if (colon == std::string::npos || colon + 1 == request.size() ||
          !one_of(kind, {"json", "junit", "tap"})) {
        return setup_error("check: --report takes json:FILE, junit:FILE or tap:FILE, not " +
                           request);
      }
      o->reports.push_back({kind, request.substr(colon + 1)});
    } else if (arg[0] == '-' || !o->dir.empty()) {
      // A second folder name ends up here too, since dir is already set.
      return setup_error("check: bad option or value: " + arg + "\n" + check_usage);
    } else {
      o->dir = arg;
    }
  }
  // i stands at the "--" or, without one, at the end; this catches both a missing "--" and one
  // with nothing after it.
  if (o->dir.empty() || i + 1 >= a.size()) return setup_error(check_usage);
  o->program.assign(a.begin() + static_cast<long>(i) + 1, a.end());
  if (o->parallel == 0) o->parallel = usable_processors();
  return 0;
}

struct loaded_case {
  std::string name;
  fs::path input;
  expected_result expected;
};

// Fills cases in the order list_cases gives. The references are read into memory here, while of
// the input only the path is kept.
int load_cases(const std::string& dir, std::vector<loaded_case>* cases) {
  std::vector<std::string> names;
  if (int status = list_cases(dir, &names)) return status;
  for (const std::string& name : names) {
    fs::path base = fs::path(dir) / name;
    loaded_case c{name, base.string() + ".in", {}};
    std::string status_text;
    long status = 0;
    bool complete = has_references(base) && read_file(base.string() + ".out", &c.expected.out) &&
                    read_file(base.string() + ".err", &c.expected.err) &&
                    read_file(base.string() + ".status", &status_text);
    // Line ends are taken off first, so a file holding "0\n" or "0\r\n" reads as 0.
    while (!status_text.empty() && (status_text.back() == '\n' || status_text.back() == '\r')) {
      status_text.pop_back();
    }
    // 0 to 255 is the range of an exit status; anything else is treated like a missing reference.
    if (!complete || !parse_count(status_text, 0, 255, &status)) {
      return setup_error("case " + base.string() + " has no references (mxcalc-cases answer " +
                         dir + " writes them)");
    }
    c.expected.status = static_cast<int>(status);
    cases->push_back(std::move(c));
  }
  return 0;
}

// Where the runs' files go; removed on every way out but SIGKILL.
struct scratch_dir {
  // Stays empty when the folder could not be made; check_command tests for that right after.
  std::string path;
  scratch_dir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/mxcalc-cases-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~scratch_dir() {
    // With an error_code remove_all does not throw for a file it fails to remove, which a
    // destructor must not let happen.
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

// Descriptors that stay open for the whole check (for the box's bindings).
struct held_fds {
  // Owned and closed on destruction. A copy of this struct would close them a second time, so they
  // are handed on by swapping the vectors.
  std::vector<int> fds;
  ~held_fds() {
    for (int fd : fds) close(fd);
  }
};

// Prints results as they come in. On a terminal a progress line is rewritten in place and passed
// cases get no line of their own; elsewhere they get one unless quiet is set.
struct printer {
  bool terminal = false, color = false, quiet = false;
  size_t total = 0, finished = 0;

  void paint(const verdict& v, const std::string& name) {
    // Goes back to the line's start and clears it, so the progress line does not mix with a
    // result.
    if (terminal) std::cout << "\r\033[K";
    const char* on = color ? (v.passed() ? "\033[32m" : "\033[31m") : "";
    const char* off = color ? "\033[0m" : "";
    if (!v.passed()) {
      // A failure is printed even when quiet is set.
      std::cout << name << " " << on << v.name << off << ": " << v.message << "\n";
    } else if (!quiet && !terminal) {
      std::cout << name << " " << on << "passed" << off << "\n";
    }
    // No newline, so that the next call can write over it; without one the text needs the flush to
    // show. The caller raises finished before calling.
    if (terminal) std::cout << "[" << finished << "/" << total << "] " << name << std::flush;
  }
};

// Takes any kind but json and junit for tap, relying on parse_check to let no fourth one through.
std::string report_text(const report_request& r, const report_header& header,
                        const std::vector<case_report>& reports) {
  if (r.kind == "json") return json_report(header, reports);
  if (r.kind == "junit") return junit_report(header, reports);
  return tap_report(header, reports);
}

// Every report file is made before the first run, so that a path that
// cannot be written is found then.
int open_reports(const std::vector<report_request>& requests) {
  for (const auto& r : requests) {
    // Opening truncates: an older report at this path is gone even if the check later stops with
    // an error. The files are opened again and filled after the runs.
    std::ofstream f(r.path, std::ios::binary | std::ios::trunc);
    if (!f) return setup_error("check: cannot write " + r.path);
  }
  return 0;
}

// Resolves symbolic links and dots, so that two ways of writing one path compare equal in
// inside(). The path need not exist in full; if resolving fails, the plain absolute path is used.
std::string absolute(const std::string& path) {
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(fs::absolute(path), error);
  return error ? fs::absolute(path).string() : canonical.string();
}

// The character after the prefix must be a slash, or "/data/set2" would count as inside
// "/data/set". Both paths are expected to have been through absolute().
bool inside(const std::string& path, const std::string& dir) {
  return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                         path[dir.size()] == '/');
}

// The arguments that name existing files: the program runs in a folder of
// its own, so these are passed as absolute paths (in the box, as the paths
// it binds them to).
int argument_files(const check_options& o, run_plan* plan) {
  std::string set = absolute(o.dir);
  // Starts at 1, as argv[0] is the program's name and stays as typed.
  for (size_t i = 1; i < plan->argv.size(); ++i) {
    const std::string& arg = plan->argv[i];
    struct stat st {};
    // An argument with a leading dash is taken for an option, even where a file has that name. One
    // that names no file is passed on unchanged.
    if (arg.empty() || arg[0] == '-' || stat(arg.c_str(), &st) != 0) continue;
    std::string path = absolute(arg);
    if (inside(path, set)) {
      return setup_error("check: an argument of the program names a file of the set: " + arg);
    }
    // The position is kept beside the path, so the argument can later be matched to the place its
    // file has in the box.
    plan->argument_files.emplace_back(i, path);
    plan->argv[i] = path;
  }
  return 0;
}

// The box's settings; false with the reason when it cannot be had here.
bool plan_box(const check_options& o, const std::string& scratch, run_plan* plan, held_fds* held,
              std::string* why) {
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
  // The set's folder with its references, the other runs' files and the reports are to be kept
  // from the program's view.
  box.hidden = {absolute(o.dir), absolute(scratch)};
  for (const auto& r : o.reports) box.hidden.push_back(absolute(r.path));
  long long memory = static_cast<long long>(o.limits.memory_mb) << 20;
  // A 256 MB memory limit gives 32 MB; from 512 MB up, or with no limit, it is the full 64 MB.
  box.tmp_bytes = memory > 0 ? std::min(box_tmp_bytes, memory / 8) : box_tmp_bytes;
  // The order counts, since box_path gets the position: this executable is 0, the program 1, the
  // argument files follow from 2.
  std::vector<std::string> bound{plan->self, plan->program};
  for (const auto& [index, path] : plan->argument_files) bound.push_back(path);
  for (size_t k = 0; k < bound.size(); ++k) {
    // O_PATH gives a handle on the file without opening it for reading, so an executable without
    // read permission works too.
    int fd = open(bound[k].c_str(), O_PATH | O_CLOEXEC);
    if (fd < 0) {
      *why = "cannot open " + bound[k];
      return false;
    }
    // held owns the descriptor, while bind_fds only repeats its number; held must therefore
    // outlive each run that uses the plan. On a failure below, it also closes what was opened so
    // far.
    held->fds.push_back(fd);
    box.bind_fds.push_back(fd);
    box.bind_targets.push_back(box_path(k, bound[k]));
  }
  if (geteuid() == 0) {
    // Only root can give each slot a uid of its own.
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
int settle_isolation(const check_options& o, const std::string& shown_name, run_plan* plan,
                     held_fds* held, std::string* note) {
  std::string why;
  if (o.isolation != "off") {
    // The box is planned on a copy with its own descriptors: if planning or the probe fails, the
    // caller's plan is untouched and the descriptors are closed on leaving this block.
    run_plan boxed = *plan;
    held_fds fds;
    init_report probe;
    if (plan_box(o, plan->scratch, &boxed, &fds, &why) && probe_run(boxed, &probe, &why)) {
      // The box worked but the program did not start in it. That is an error even with auto,
      // rather than a reason to try without the box.
      if (probe.how == init_report::end::exec_failed) {
        return setup_error("check: cannot run " + shown_name + ": " + std::strerror(probe.value));
      }
      *plan = boxed;
      // Hands the descriptors to the caller; fds is left with the caller's empty list and closes
      // nothing.
      held->fds.swap(fds.fds);
      return 0;
    }
    if (o.isolation == "on") return setup_error("check: no sandbox: " + why);
    *note = "running without the sandbox: " + why;
  } else {
    *note = "running without the sandbox (--isolation off)";
  }
  init_report probe;
  // The second probe, without the box: it finds a program that cannot start before any case is
  // run.
  if (!probe_run(*plan, &probe, &why)) return setup_error("check: " + why);
  if (probe.how == init_report::end::exec_failed) {
    return setup_error("check: cannot run " + shown_name + ": " + std::strerror(probe.value));
  }
  return 0;
}

size_t largest_reference(const std::vector<loaded_case>& cases) {
  size_t largest = 0;
  for (const auto& c : cases) {
    largest = std::max({largest, c.expected.out.size(), c.expected.err.size()});
  }
  return largest;
}

}  // namespace

// Everything that can fail beforehand is done first: options, program, references, arguments,
// report files, scratch folder, isolation. Then the cases run, leftover processes are ended, and
// the set is compared with its state before. Only after that are the totals printed and the
// reports written. Returns 0 when all cases passed, 1 when some failed, 2 when the output could
// not be written and 130 after an interrupt; the setup steps return their own status.
int check_command(const args& a) {
  check_options o;
  if (int status = parse_check(a, &o)) return status;
  run_plan plan;
  std::string error;
  if (!find_program(o.program[0], &plan.program, &error)) return setup_error("check: " + error);
  // Made absolute because the runs have a working folder of their own, where a relative path would
  // lead elsewhere. argv keeps the name as typed.
  plan.program = absolute(plan.program);
  plan.argv = o.program;
  plan.self = self_executable();
  if (plan.self.empty()) return setup_error("check: cannot find mxcalc-cases' own executable");
  std::vector<loaded_case> cases;
  if (int status = load_cases(o.dir, &cases)) return status;
  fingerprint before = fingerprint_of(o.dir);
  // Comes before open_reports, so a refused argument leaves older reports untouched.
  if (int status = argument_files(o, &plan)) return status;
  if (int status = open_reports(o.reports)) return status;
  plan.limits = o.limits;
  // Without the option, twice the largest reference but at least 16 MB: a largest reference of 3
  // MB gives 16 MB, one of 10 MB gives 20 MB.
  plan.limits.output_bytes = o.output_mb > 0
                                 ? static_cast<size_t>(o.output_mb) << 20
                                 : std::max(size_t{16} << 20, 2 * largest_reference(cases));
  scratch_dir scratch;
  if (scratch.path.empty()) return setup_error("check: cannot make a temporary directory");
  plan.scratch = scratch.path;

  // The zeroed flags leave out SA_RESTART, so a signal also breaks off a blocking wait, with
  // EINTR, and the flag is seen without delay.
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);
  become_subreaper();  // what escapes an init comes here, to be ended

  held_fds held;
  std::string note;
  if (int status = settle_isolation(o, o.program[0], &plan, &held, &note)) return status;
  // With --isolation off the user asked for it, so nothing is printed; the note still goes into
  // the reports' header.
  if (!note.empty() && o.isolation != "off") std::cerr << "mxcalc-cases: " << note << "\n";

  std::vector<std::string> inputs;
  for (const auto& c : cases) inputs.push_back(c.input.string());
  printer out;
  out.terminal = isatty(STDOUT_FILENO) != 0;
  // NO_COLOR counts when set at all, even to nothing, but only for auto; always overrides it.
  out.color = o.color == "always" ||
              (o.color == "auto" && out.terminal && std::getenv("NO_COLOR") == nullptr);
  out.quiet = o.quiet;
  out.total = cases.size();
  // Sized in advance and filled by index, so the reports keep the set's order whichever run ends
  // first.
  std::vector<case_report> reports(cases.size());
  // The callback changes out without a lock, so it relies on being called for one run at a time.
  bool finished = run_jobs(
      plan, inputs, o.parallel,
      [&](size_t i, const run_outcome& run) {
        reports[i] = {cases[i].name, judge(run, cases[i].expected, plan.limits, o.program[0]),
                      run.seconds, run.report.cpu_seconds, run.report.peak_bytes};
        ++out.finished;
        out.paint(reports[i].result, cases[i].name);
      },
      &interrupted);
  // Done before the set is compared and the scratch folder removed, so that no process left over
  // from a run can still write to either.
  kill_descendants(getpid());
  if (out.terminal) std::cout << "\r\033[K";
  if (!finished) {
    std::cout << "mxcalc-cases: interrupted; the running programs were ended" << std::endl;
    // 128 + 2, the shell's status for SIGINT, given for SIGTERM and SIGHUP as well.
    return 130;
  }
  // If a reference or input changed meanwhile, the results no longer belong to one state of the
  // set, so neither totals nor reports are written.
  std::vector<std::string> changed = changed_files(before, fingerprint_of(o.dir));
  if (!changed.empty()) {
    std::string names;
    for (const auto& name : changed) names += " " + name;
    return setup_error("check: the set changed while it was checked:" + names +
                       " (no verdict is given)");
  }
  std::vector<std::string> failed;
  for (const auto& r : reports) {
    if (!r.result.passed()) failed.push_back(r.name);
  }
  if (!failed.empty()) {
    std::cout << "failed:";
    for (const auto& name : failed) std::cout << " " << name;
    std::cout << "\n";
  }
  std::cout << reports.size() - failed.size() << " passed, " << failed.size() << " failed\n";
  report_header header{o.dir, plan.boxed ? "sandbox" : "none", note, o.parallel};
  for (const auto& r : o.reports) {
    std::ofstream f(r.path, std::ios::binary | std::ios::trunc);
    f << report_text(r, header, reports);
    // Closed before the test, as an error such as a full disk may show only when the buffer is
    // written out.
    f.close();
    if (!f) return setup_error("check: cannot write " + r.path);
  }
  // Output that could not be written must not end in status 0, which a caller would read as all
  // passed.
  if (!std::cout.flush()) return 2;
  return failed.empty() ? 0 : 1;
}

}  // namespace mxcalc_cases
