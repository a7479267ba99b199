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
#include <ctime>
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
#include "cases/report/earlier_report.h"
#include "cases/report/judged_case.h"
#include "cases/report/reports.h"
#include "cases/set/case_files.h"
#include "cases/set/groups.h"
#include "cases/set/set_cases.h"
#include "cases/set/set_files.h"
#include "cases/text/escaping.h"
#include "cases/text/shell_words.h"

namespace mxcalc_cases {

namespace fs = std::filesystem;

namespace {

// Loads the set's cases, or prints the error and returns its status. rfind with position 0 tests
// only the start of the message: one beginning with "case " or "no " is shown as it is, others get
// "check: " in front.
int load_cases(const std::string& dir, std::vector<set_case>* cases) {
  std::string error;
  if (load_set_cases(dir, cases, &error)) return 0;
  // A set-level error names its case; a file's error is the check's.
  return setup_error(error.rfind("case ", 0) == 0 || error.rfind("no ", 0) == 0 ||
                             error.find(" is a file, not a set") != std::string::npos
                         ? error
                         : "check: " + error);
}

// The cases --cases and --failed-from leave; returns 0, or 2 after the
// error. An earlier report must be of the set as it is now: its cases'
// fingerprint (of names and bytes) is the set's.
int select_cases(const check_options& o, const std::string& fingerprint,
                 std::vector<set_case>* cases, earlier_report* earlier) {
  std::set<std::string> failed;
  if (!o.failed_from.empty()) {
    std::string text, why;
    if (!read_file(o.failed_from, &text)) {
      return setup_error("check: cannot read " + o.failed_from + ": " + std::strerror(errno));
    }
    if (!read_earlier_report(text, earlier, &why)) {
      return setup_error("check: " + o.failed_from + " is not a JSON report of mxcalc-cases check" +
                         why);
    }
    // Names alone would not do: after an edit of the set, a case of the same name may ask
    // something else, and its old verdict would say nothing about it.
    if (earlier->set_fingerprint != fingerprint) {
      return setup_error("check: " + o.failed_from + " is " +
                         (earlier->set_fingerprint.empty()
                              ? "a report without the set's fingerprint"
                              : "a report of another set, or of " + o.dir + " before it changed") +
                         ": check the whole set again");
    }
    for (const auto& name : earlier->failed()) failed.insert(name);
  }
  if (!o.cases.empty()) {
    std::set<long> held;
    // Cases are named with leading zeros but listed by number, so names are compared as decimal
    // numbers: "007" is held as 7.
    for (const auto& c : *cases) held.insert(std::strtol(c.name.c_str(), nullptr, 10));
    // A listed number the set lacks is an error, not passed over, so that a mistyped --cases does
    // not quietly check less. A negative result means all are held.
    if (long n = unheld_case(o.cases, held); n >= 0) {
      return setup_error("check: --cases names case " + std::to_string(n) + ", which " + o.dir +
                         " does not hold");
    }
  }
  std::vector<set_case> kept;
  for (auto& c : *cases) {
    long number = std::strtol(c.name.c_str(), nullptr, 10);
    // The two options narrow each other: with both given, a case must be listed and have failed
    // before. --cases goes by number, --failed-from by the full name.
    if (!o.cases.empty() && !case_listed(o.cases, number)) continue;
    if (!o.failed_from.empty() && failed.count(c.name) == 0) continue;
    kept.push_back(std::move(c));
  }
  // An earlier report without failures leaves the list empty with status 0, and check_command
  // takes that as nothing to do. An empty list for another reason, such as --cases leaving out all
  // failed cases, is an error.
  cases->swap(kept);
  // Nothing failed before: nothing to run again, which is no error.
  if (failed.empty() && !o.failed_from.empty()) return 0;
  if (cases->empty()) return setup_error("check: no case of " + o.dir + " is selected");
  return 0;
}

// The check of one case, with the limits and options given: what a student
// runs next, judged as before.
std::string recheck_line(const check_options& o, const std::string& name) {
  // The name goes back to its plain number, 007 to 7, as --cases reads numbers. The options stand
  // before the "--" and the program after it, and shell_line makes one line of it all.
  std::vector<std::string> words{"mxcalc-cases", "check", o.dir, "--cases",
                                 std::to_string(std::strtol(name.c_str(), nullptr, 10))};
  words.insert(words.end(), o.words.begin(), o.words.end());
  words.emplace_back("--");
  words.insert(words.end(), o.program.begin(), o.program.end());
  return shell_line(words);
}

// One case's report from its runs (--repeat): where their verdicts differ,
// the case is flaky, with the first failure's details.
case_report repeated_report(std::vector<case_report> runs) {
  // Needs at least one run, as front() is read when none failed. With a single kind of verdict,
  // the first failure, or else the first run, stands for the case unchanged.
  std::map<std::string, int> kinds;
  for (const auto& r : runs) ++kinds[r.result.name()];
  auto failure = std::find_if(runs.begin(), runs.end(),
                              [](const case_report& r) { return !r.result.passed(); });
  case_report first = failure == runs.end() ? runs.front() : *failure;
  if (kinds.size() < 2) return first;
  std::string counts;
  // The map keeps the kinds sorted by name: runs of wrong-output, passed, wrong-output read "1
  // passed, 2 wrong-output".
  for (const auto& [name, count] : kinds) {
    counts += (counts.empty() ? "" : ", ") + std::to_string(count) + " " + name;
  }
  // Built before the kind turns to flaky, so that the text still names the verdict of the first
  // failing run.
  first.result.message = "the runs disagree (" + counts + "); the first " + first.result.name() +
                         ": " + first.result.message;
  first.result.kind = verdict_kind::flaky;
  return first;
}

// Every report's place is tried before the first run, so that a path that
// cannot be written is found then; the report itself is replaced only at
// the end, whole, so that a check that stops leaves the earlier one.
int check_report_paths(const std::vector<report_request>& requests) {
  for (const auto& r : requests) {
    // A path of "-" is standard output and has no file to try.
    if (r.path != "-" && !can_replace(r.path)) {
      return setup_error("check: cannot write " + r.path + ": " + std::strerror(errno));
    }
  }
  return 0;
}

// Whether the check writes the report it reads (--failed-from): then the
// reports give the whole set, the cases run again merged into the earlier.
bool writes_what_it_reads(const check_options& o) {
  for (const auto& r : o.reports) {
    std::error_code e;
    // Compares the files themselves, not the spelling of the paths, so ./r.json and r.json match.
    // With the error code given, a path that does not exist counts as not the same instead of
    // throwing.
    if (!o.failed_from.empty() && r.path != "-" && fs::equivalent(r.path, o.failed_from, e)) {
      return true;
    }
  }
  return false;
}

// Keeps the order and the untouched cases of the earlier report and replaces by name those run
// now. A name the earlier report lacks is not added; the equal fingerprints checked in
// select_cases tie both to the same set.
std::vector<case_report> merged(const earlier_report& earlier,
                                const std::vector<case_report>& reports) {
  std::vector<case_report> all = earlier.cases;
  for (auto& c : all) {
    for (const auto& r : reports) {
      if (r.name == c.name) c = r;
    }
  }
  return all;
}

// Gives the time limits as the result and the memory limit through *memory, both as text for the
// report header. A memory limit of 0 reads "none".
std::string limits_text(const run_limits& limits, std::string* memory) {
  char text[96];
  std::snprintf(text, sizeof text, "%g s CPU, %g s wall", limits.cpu_seconds, limits.wall());
  *memory = limits.memory_mb > 0 ? std::to_string(limits.memory_mb) + " MB" : "none";
  return text;
}

// The options that narrowed the check, as they would be typed: "--cases 3,7-9 --failed-from
// r.json", or empty for the whole set.
std::string subset_of(const check_options& o) {
  std::string how;
  if (!o.cases.empty()) how = "--cases " + o.cases;
  if (!o.failed_from.empty()) how += (how.empty() ? "" : " ") + ("--failed-from " + o.failed_from);
  return how;
}

// Writes the reports in the order asked for and stops at the first that fails; those written
// before it stay.
int write_reports(const check_options& o, const report_header& header,
                  const std::vector<case_report>& reports) {
  for (const auto& r : o.reports) {
    std::string text = report_text(r.format, header, reports);
    if (r.path == "-") {
      std::cout << text;
      continue;
    }
    if (!replace_file(r.path, text)) {
      return setup_error("check: cannot write " + r.path + ": " + std::strerror(errno) +
                         " (what was there is as it was)");
    }
  }
  return 0;
}

}  // namespace

// The cheap checks come first: options, set, selection and report paths are settled before any
// program runs. The runs are judged as they end, and reports are written only once the set is
// known not to have changed. Returns 0 if all cases run passed, 1 if one did not, 2 for a setup
// error, or 128 plus a signal.
int check_command(const args& a) {
  auto started = std::chrono::steady_clock::now();
  check_options o;
  if (int status = parse_check(a, &o)) return status;
  std::vector<set_case> cases;
  if (int status = load_cases(o.dir, &cases)) return status;
  report_header header;
  header.set = o.dir;
  header.cases_in_set = static_cast<int>(cases.size());
  std::vector<std::string> names;
  names.reserve(cases.size());
  for (const auto& c : cases) names.push_back(c.name);
  fingerprint before = fingerprint_of(o.dir);
  header.set_fingerprint = cases_fingerprint(before, names);
  if (std::string why; !read_groups(o.dir, names, &header.groups, &why)) {
    return setup_error("check: " + why);
  }
  header.scoring = o.scoring;
  earlier_report earlier;
  if (int status = select_cases(o, header.set_fingerprint, &cases, &earlier)) return status;
  if (cases.empty()) {
    std::cerr << "mxcalc-cases: no case failed in " << terminal_safe(o.failed_from)
              << ": nothing to run\n";
    std::cout << "0 passed, 0 failed\n";
    return finish_output();
  }
  if (int status = check_report_paths(o.reports)) return status;
  // Taken from the selected cases, so the largest reference among those that will run sets the
  // measure.
  size_t output_bytes = output_limit(o, largest_reference(cases));
  end_on_signals();
  run_setup setup;
  if (std::string error; !prepare_runs(o, o.dir, output_bytes, &setup, &error)) {
    return setup_error(error);
  }
  say_run_notes(o, setup);
  const run_plan& plan = setup.plan;

  // Each case once, or --repeat times, the rounds one after another.
  std::vector<std::string> inputs;
  // Whole rounds, not one case several times in a row, so job % cases.size() finds the case again:
  // with 3 cases, job 4 is case 1 in the second round.
  for (int round = 0; round < o.repeat; ++round) {
    for (const auto& c : cases) inputs.push_back(c.input.string());
  }
  // With a report on standard output, the lines a person reads go to
  // standard error.
  bool report_on_stdout = std::any_of(o.reports.begin(), o.reports.end(),
                                      [](const report_request& r) { return r.path == "-"; });
  std::ostream& lines = report_on_stdout ? std::cerr : std::cout;
  console_style style;
  // Asks about the stream the lines really go to, so a report piped from standard output leaves
  // the terminal style on standard error.
  style.terminal = isatty(report_on_stdout ? STDERR_FILENO : STDOUT_FILENO) != 0;
  style.color =
      o.color == color_choice::always ||
      (o.color == color_choice::automatic && style.terminal && std::getenv("NO_COLOR") == nullptr);
  style.quiet = o.quiet;
  style.verbose = o.verbose;
  console out(lines, style, cases.size());
  std::vector<std::vector<case_report>> runs(cases.size());
  std::vector<case_report> reports;
  std::vector<bool> shown(cases.size(), false);
  long failed = 0;
  bool finished = run_jobs(
      plan, inputs, o.parallel,
      [&](size_t job, const run_outcome& run) {
        size_t i = job % cases.size();
        case_report r = judged_case(cases[i], run, plan.limits, o.program[0], o.show_output);
        if (!r.result.passed()) {
          r.recheck = recheck_line(o, r.name);
          r.reproduce = reproduce_line(o.program, cases[i].input);
        }
        runs[i].push_back(std::move(r));
        // The case is judged and shown only when its last repeat is in. Until then the check goes
        // on, as the verdict could still turn out flaky.
        if (runs[i].size() < static_cast<size_t>(o.repeat)) return true;
        case_report whole = repeated_report(runs[i]);
        failed += !whole.result.passed();
        out.finished(i, whole);
        shown[i] = true;
        // The single merged report replaces the repeats, and front() below picks it up.
        runs[i] = {whole};
        // A reader that has gone away, as with a pipe into head, is treated like a signal, so the
        // remaining programs are not run for nobody. No message is printed for it below.
        if (!out.good()) interrupted = SIGPIPE;
        return o.max_failures == 0 || failed < o.max_failures;
      },
      &interrupted);
  kill_descendants(getpid());
  if (!finished) {
    if (interrupted != SIGPIPE) {
      std::cerr << "\nmxcalc-cases: interrupted; the running programs were ended\n";
    }
    return 128 + interrupted;
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    // After a stop by --max-failures, cases without all their runs are left out here, and the
    // difference in size is what "cases not run" counts.
    if (shown[i]) reports.push_back(runs[i].front());
  }
  // Compares with the fingerprint taken before the runs. Verdicts over files that changed in
  // between would mix two sets, so none is given and no report is replaced.
  std::vector<std::string> changed = changed_files(before, fingerprint_of(o.dir));
  if (!changed.empty()) {
    std::string list;
    for (const auto& name : changed) list += " " + name;
    return setup_error("check: the set changed while it was checked:" + list +
                       " (no verdict is given)");
  }
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  header.subset = subset_of(o);
  header.program = shell_line(o.program);
  header.started = local_time_now();
  header.time_limit = limits_text(plan.limits, &header.memory_limit);
  header.isolation = plan.boxed ? "sandbox" : "none";
  header.note = setup.note;
  header.limits = limits_name(plan.cgroups.version);
  header.limits_note = setup.limits_note;
  header.parallel = o.parallel;
  header.wall_seconds = wall;
  if (reports.size() < cases.size()) {
    lines << "stopped after " << failed << (failed == 1 ? " failure" : " failures")
          << " (--max-failures); " << cases.size() - reports.size() << " cases not run\n";
  }
  out.summary(header, reports);
  if (writes_what_it_reads(o)) {
    // The whole set: the earlier report's cases, those run now replaced.
    std::vector<case_report> all = merged(earlier, reports);
    report_header whole = header;
    // The merged report is no longer a part of the set, so the note of the options that narrowed
    // it is cleared. The other header fields still describe this check.
    whole.subset.clear();
    if (int status = write_reports(o, whole, all)) return status;
    lines << o.failed_from << ": the whole set's result, " << reports.size()
          << " cases run again\n";
  } else if (int status = write_reports(o, header, reports)) {
    return status;
  }
  // Flushed before the status is chosen: output that never arrived must not end in 0 or 1. With
  // SIGPIPE as 13 this gives 141.
  if (!out.good() || !std::cout.flush()) return 128 + SIGPIPE;
  for (const auto& r : reports) {
    if (!r.result.passed()) return 1;
  }
  return 0;
}

}  // namespace mxcalc_cases
