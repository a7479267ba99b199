// check: runs a program on every case of a set and judges each run.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>

#include "cases/box/process_tree.h"
#include "cases/box/run_setup.h"
#include "cases/box/runner.h"
#include "cases/check/difference.h"
#include "cases/check/verdict.h"
#include "cases/cli/check_options.h"
#include "cases/cli/commands.h"
#include "cases/cli/signals.h"
#include "cases/os/system_calls.h"
#include "cases/report/console.h"
#include "cases/report/failed_cases.h"
#include "cases/report/reports.h"
#include "cases/set/case_files.h"
#include "cases/set/set_files.h"
#include "cases/text/escaping.h"
#include "cases/text/shell_words.h"

namespace mxcalc_cases {

namespace fs = std::filesystem;

namespace {

struct loaded_case {
  std::string name;
  fs::path input;
  reference expected;
  std::string breakage;  // from NNN.seed
};

int load_cases(const std::string& dir, std::vector<loaded_case>* cases) {
  std::vector<std::string> names;
  if (std::string why; !list_cases(dir, &names, &why)) return setup_error(why);
  for (const std::string& name : names) {
    fs::path base = fs::path(dir) / name;
    loaded_case c{name, input_file(base), {}, {}};
    std::string error;
    // The input is read by each run; here it is only opened, to refuse a
    // link or a device before anything runs.
    int input = open_set_file(c.input, &error);
    if (input < 0) return setup_error("check: " + error);
    close(input);
    if (!read_references(base, &c.expected, &error)) {
      return setup_error(error.rfind("case ", 0) == 0 ? error : "check: " + error);
    }
    if (!read_breakage(base, &c.breakage, &error)) return setup_error("check: " + error);
    cases->push_back(std::move(c));
  }
  return 0;
}

std::string report_text(const report_request& r, const report_header& header,
                        const std::vector<case_report>& reports) {
  if (r.kind == "json") return json_report(header, reports);
  if (r.kind == "junit") return junit_report(header, reports);
  if (r.kind == "html") return html_report(header, reports);
  return tap_report(header, reports);
}

// The cases --cases and --failed-from leave; returns 0, or 2 after the error.
int select_cases(const check_options& o, std::vector<loaded_case>* cases) {
  std::set<std::string> failed;
  if (!o.failed_from.empty()) {
    std::string text;
    if (!read_file(o.failed_from, &text)) return setup_error("check: cannot read " + o.failed_from);
    if (std::string why; !failed_cases_of(text, &failed, &why)) {
      return setup_error("check: " + o.failed_from + " is not a JSON report of mxcalc-cases check" +
                         why);
    }
  }
  if (!o.cases.empty()) {
    std::set<long> held;
    for (const auto& c : *cases) held.insert(std::strtol(c.name.c_str(), nullptr, 10));
    if (long n = unheld_case(o.cases, held); n >= 0) {
      return setup_error("check: --cases names case " + std::to_string(n) + ", which " + o.dir +
                         " does not hold");
    }
  }
  std::vector<loaded_case> kept;
  for (auto& c : *cases) {
    long number = std::strtol(c.name.c_str(), nullptr, 10);
    if (!o.cases.empty() && !case_listed(o.cases, number)) continue;
    if (!o.failed_from.empty() && failed.count(c.name) == 0) continue;
    kept.push_back(std::move(c));
  }
  cases->swap(kept);
  // Nothing failed before: nothing to run again, which is no error.
  if (failed.empty() && !o.failed_from.empty()) return 0;
  if (cases->empty()) return setup_error("check: no case of " + o.dir + " is selected");
  return 0;
}

// A case's report from its run: the verdict and what a student needs next.
case_report report_of(const loaded_case& c, const run_outcome& run, const check_options& o,
                      const run_limits& limits) {
  case_report r;
  r.name = c.name;
  r.result = judge(run, c.expected, limits, o.program[0]);
  r.seconds = run.seconds;
  r.cpu_seconds = run.report.cpu_seconds;
  r.peak_bytes = run.report.peak_bytes;
  r.breakage = c.breakage;
  if (r.result.passed()) return r;
  r.reproduce = reproduce_line(o.program, c.input);
  if (r.result.kind != verdict_kind::wrong_error_output) r.stderr_tail = text_tail(run.err, 5);
  if (r.result.kind == verdict_kind::wrong_output) {
    r.has_difference = true;
    r.difference = excerpt_difference(c.expected.out, run.out);
  } else if (r.result.kind == verdict_kind::wrong_error_output) {
    r.has_difference = true;
    r.difference = excerpt_difference(c.expected.err, run.err);
  }
  return r;
}

// Every report's place is tried before the first run, so that a path that
// cannot be written is found then; the report itself is replaced only at
// the end, whole, so that a check that stops leaves the earlier one.
int check_report_paths(const std::vector<report_request>& requests) {
  for (const auto& r : requests) {
    if (!can_replace(r.path)) {
      return setup_error("check: cannot write " + r.path + ": " + std::strerror(errno));
    }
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

int check_command(const args& a) {
  auto started = std::chrono::steady_clock::now();
  check_options o;
  if (int status = parse_check(a, &o)) return status;
  std::vector<loaded_case> cases;
  if (int status = load_cases(o.dir, &cases)) return status;
  if (int status = select_cases(o, &cases)) return status;
  if (cases.empty()) {
    std::cerr << "mxcalc-cases: no case failed in " << terminal_safe(o.failed_from)
              << ": nothing to run\n";
    std::cout << "0 passed, 0 failed\n";
    return finish_output();
  }
  fingerprint before = fingerprint_of(o.dir);
  if (int status = check_report_paths(o.reports)) return status;
  size_t output_bytes = output_limit(o, largest_reference(cases));
  end_on_signals();
  run_setup setup;
  if (std::string error; !prepare_runs(o, o.dir, output_bytes, &setup, &error)) {
    return setup_error(error);
  }
  say_run_notes(o, setup);
  const run_plan& plan = setup.plan;
  const std::string& note = setup.note;

  std::vector<std::string> inputs;
  for (const auto& c : cases) inputs.push_back(c.input.string());
  console_style style;
  style.terminal = isatty(STDOUT_FILENO) != 0;
  style.color = o.color == "always" ||
                (o.color == "auto" && style.terminal && std::getenv("NO_COLOR") == nullptr);
  style.quiet = o.quiet;
  style.verbose = o.verbose;
  console out(std::cout, style, cases.size());
  std::vector<case_report> reports(cases.size());
  bool finished = run_jobs(
      plan, inputs, o.parallel,
      [&](size_t i, const run_outcome& run) {
        reports[i] = report_of(cases[i], run, o, plan.limits);
        out.finished(i, reports[i]);
        if (!out.good()) interrupted = SIGPIPE;
      },
      &interrupted);
  kill_descendants(getpid());
  if (!finished) {
    if (interrupted != SIGPIPE) {
      std::cerr << "\nmxcalc-cases: interrupted; the running programs were ended\n";
    }
    return 128 + interrupted;
  }
  std::vector<std::string> changed = changed_files(before, fingerprint_of(o.dir));
  if (!changed.empty()) {
    std::string names;
    for (const auto& name : changed) names += " " + name;
    return setup_error("check: the set changed while it was checked:" + names +
                       " (no verdict is given)");
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  out.summary(reports, wall);
  report_header header{o.dir,
                       plan.boxed ? "sandbox" : "none",
                       note,
                       limits_name(plan.cgroups.version),
                       setup.limits_note,
                       o.parallel,
                       wall};
  for (const auto& r : o.reports) {
    if (!replace_file(r.path, report_text(r, header, reports))) {
      return setup_error("check: cannot write " + r.path + ": " + std::strerror(errno) +
                         " (what was there is as it was)");
    }
  }
  if (!out.good()) return 128 + SIGPIPE;
  for (const auto& r : reports) {
    if (!r.result.passed()) return 1;
  }
  return 0;
}

}  // namespace mxcalc_cases
