// check: runs a program on every case of a set and judges each run.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "cases/commands.h"
#include "cases/reports.h"
#include "cases/runner.h"
#include "cases/set_files.h"

namespace mxcalc_cases {

namespace fs = std::filesystem;

namespace {

volatile std::sig_atomic_t interrupted = 0;

void on_interrupt(int) {
  interrupted = 1;
}

struct report_request {
  std::string kind, path;
};

struct check_options {
  int parallel = 0;
  run_limits limits;
  std::vector<report_request> reports;
  bool quiet = false;
  std::string color = "auto";
  std::string dir;
  std::vector<std::string> program;
};

const char* const check_usage =
    "usage: mxcalc-cases check [-j N] [--time-limit SECONDS] [--memory-limit MB]\n"
    "                          [--report json:FILE] [--report junit:FILE] [--report tap:FILE]\n"
    "                          [-q] [--color auto|always|never] DIR -- PROGRAM [ARG...]";

// Reads the options; returns 0, or 2 after the error.
int parse_check(const args& a, check_options* o) {
  size_t i = 0;
  for (; i < a.size() && a[i] != "--"; ++i) {
    const std::string& arg = a[i];
    bool has_value = i + 1 < a.size() && a[i + 1] != "--";
    long n = 0;
    if (arg == "-q") {
      o->quiet = true;
    } else if (arg == "-j" && has_value && parse_count(a[++i], 1, 1024, &n)) {
      o->parallel = static_cast<int>(n);
    } else if (arg == "--time-limit" && has_value &&
               parse_seconds(a[++i], &o->limits.cpu_seconds)) {
    } else if (arg == "--memory-limit" && has_value && parse_count(a[++i], 1, 1 << 20, &n)) {
      o->limits.memory_mb = n;
    } else if (arg == "--color" && has_value &&
               (a[i + 1] == "auto" || a[i + 1] == "always" || a[i + 1] == "never")) {
      o->color = a[++i];
    } else if (arg == "--report" && has_value) {
      const std::string& request = a[++i];
      size_t colon = request.find(':');
      std::string kind = request.substr(0, colon);
      if (colon == std::string::npos || colon + 1 == request.size() ||
          (kind != "json" && kind != "junit" && kind != "tap")) {
        return setup_error("check: --report takes json:FILE, junit:FILE or tap:FILE, not " + request);
      }
      o->reports.push_back({kind, request.substr(colon + 1)});
    } else if (arg[0] == '-' || !o->dir.empty()) {
      return setup_error("check: bad option or value: " + arg + "\n" + check_usage);
    } else {
      o->dir = arg;
    }
  }
  if (o->dir.empty() || i + 1 >= a.size()) return setup_error(check_usage);
  o->program.assign(a.begin() + static_cast<long>(i) + 1, a.end());
  if (o->parallel == 0) o->parallel = std::max(1u, std::thread::hardware_concurrency());
  return 0;
}

struct loaded_case {
  std::string name;
  fs::path input;
  expected_result expected;
};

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
    while (!status_text.empty() && (status_text.back() == '\n' || status_text.back() == '\r')) {
      status_text.pop_back();
    }
    if (!complete || !parse_count(status_text, 0, 255, &status)) {
      return setup_error("case " + base.string() + " has no references (mxcalc-cases answer " +
                         dir + " writes them)");
    }
    c.expected.status = static_cast<int>(status);
    cases->push_back(std::move(c));
  }
  return 0;
}

// Where the program's output goes while it runs; removed on every way out.
struct scratch_dir {
  std::string path;
  scratch_dir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/mxcalc-cases-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~scratch_dir() {
    std::error_code ignored;
    if (!path.empty()) fs::remove_all(path, ignored);
  }
};

struct printer {
  bool terminal = false, color = false, quiet = false;
  size_t total = 0, finished = 0;

  void paint(const verdict& v, const std::string& name) {
    if (terminal) std::cout << "\r\033[K";
    const char* on = color ? (v.passed() ? "\033[32m" : "\033[31m") : "";
    const char* off = color ? "\033[0m" : "";
    if (!v.passed()) {
      std::cout << name << " " << on << v.name << off << ": " << v.message << "\n";
    } else if (!quiet && !terminal) {
      std::cout << name << " " << on << "passed" << off << "\n";
    }
    if (terminal) std::cout << "[" << finished << "/" << total << "] " << name << std::flush;
  }
};

bool write_report(const report_request& r, const std::string& dir,
                  const std::vector<case_report>& reports) {
  std::ofstream f(r.path, std::ios::binary | std::ios::trunc);
  if (r.kind == "json") f << json_report(dir, reports);
  if (r.kind == "junit") f << junit_report(dir, reports);
  if (r.kind == "tap") f << tap_report(reports);
  f.close();
  return static_cast<bool>(f);
}

}  // namespace

int check_command(const args& a) {
  check_options o;
  if (int status = parse_check(a, &o)) return status;
  std::string program, error;
  if (!find_program(o.program[0], &program, &error)) return setup_error("check: " + error);
  std::vector<loaded_case> cases;
  if (int status = load_cases(o.dir, &cases)) return status;
  scratch_dir scratch;
  if (scratch.path.empty()) return setup_error("check: cannot make a temporary directory");

  struct sigaction action {};
  action.sa_handler = on_interrupt;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &action, nullptr);

  std::vector<run_job> jobs;
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string stem = scratch.path + "/" + std::to_string(i);
    jobs.push_back({cases[i].input.string(), stem + ".out", stem + ".err"});
  }
  printer out;
  out.terminal = isatty(STDOUT_FILENO) != 0;
  out.color = o.color == "always" ||
              (o.color == "auto" && out.terminal && std::getenv("NO_COLOR") == nullptr);
  out.quiet = o.quiet;
  out.total = cases.size();
  std::vector<case_report> reports(cases.size());
  bool finished = run_jobs(
      o.program, jobs, o.limits, o.parallel,
      [&](size_t i, const run_outcome& run) {
        std::error_code ignored;
        fs::remove(jobs[i].out_path, ignored);
        fs::remove(jobs[i].err_path, ignored);
        reports[i] = {cases[i].name, judge(run, cases[i].expected), run.seconds};
        ++out.finished;
        out.paint(reports[i].result, cases[i].name);
      },
      &interrupted);
  if (out.terminal) std::cout << "\r\033[K";
  if (!finished) {
    std::cout << "mxcalc-cases: interrupted; the running programs were ended" << std::endl;
    return 130;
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
  for (const auto& r : o.reports) {
    if (!write_report(r, o.dir, reports)) return setup_error("check: cannot write " + r.path);
  }
  if (!std::cout.flush()) return 2;
  return failed.empty() ? 0 : 1;
}

}  // namespace mxcalc_cases
