// shrink: the smallest instance on which a program still fails as it did.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "cases/box/process_tree.h"
#include "cases/box/run_setup.h"
#include "cases/check/verdict.h"
#include "cases/cli/check_options.h"
#include "cases/cli/commands.h"
#include "cases/cli/signals.h"
#include "cases/set/case_files.h"
#include "cases/set/case_set.h"
#include "cases/set/set_files.h"
#include "cases/shrink/failure_shrink.h"
#include "cases/text/escaping.h"
#include "cases/text/shell_words.h"

namespace mxcalc_cases {

namespace fs = std::filesystem;

const char* const shrink_usage =
    "usage: mxcalc-cases shrink [--max-runs N] [-o FILE] [--time-limit SECONDS]\n"
    "                           [--wall-limit SECONDS] [--memory-limit MB] [--output-limit MB]\n"
    "                           [--process-limit N] [--isolation auto|on|off]\n"
    "                           [--cgroup auto|off|DIR]\n"
    "                           CASE -- PROGRAM [ARG...]";

namespace {

// Runs the program once on text and judges the run against ref; false
// where text cannot be written (*unwritable) or the run did not end.
bool run_once(const run_plan& plan, const std::string& text, const reference& ref,
              const std::string& shown_program, candidate_run* c, bool* unwritable) {
  // Each candidate overwrites the last one under the same name, so the scratch folder holds only
  // the instance being run. The runs therefore have to follow one another.
  std::string path = plan.scratch + "/candidate.in";
  if (!write_file(path, text)) {
    *unwritable = true;
    return false;
  }
  bool judged = false;
  // One job is handed over, so the callback fills *c from a single outcome. If the run is
  // interrupted before an outcome arrives, judged stays false and the caller learns that *c holds
  // nothing new, which is different from a run that passed.
  run_jobs(
      plan, {path}, 1,
      [&](size_t, const run_outcome& outcome) {
        c->result = judge(outcome, ref, plan.limits, shown_program);
        c->out = outcome.out;
        c->err = outcome.err;
        judged = true;
        return true;
      },
      &interrupted);
  return judged;
}

// Exact below 10000 bytes, then in units of 1024: 9999 gives "9999 bytes", 10000 gives "9.8 KB".
std::string size_text(size_t bytes) {
  char text[32];
  if (bytes < 10000) {
    std::snprintf(text, sizeof text, "%zu bytes", bytes);
  } else {
    std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024);
  }
  return text;
}

// What shrink takes: the run options, its own, the case and the program.
struct shrink_options : run_options {
  size_t max_runs = 500;
  std::string out_file;  // -o; empty: standard output
  std::string case_path;
};

// Returns 0, or 2 after the error.
int parse_shrink(const args& a, shrink_options* o) {
  o->command = "shrink";
  // Declared outside the loop because its end value matters: it is left at the "--", or at
  // a.size() where there is none.
  size_t i = 0;
  for (; i < a.size() && a[i] != "--"; ++i) {
    long n = 0;
    std::string error;
    // True means the option was one of the shared run options, even when its value was bad; error
    // tells the two apart. The index goes by pointer so that the option's value can be consumed
    // too.
    if (take_run_option(a, &i, o, &error)) {
      // A count that does not parse fails this whole condition and falls through to the branch for
      // bad options. "--max-runs 0" is thus refused there because it starts with a dash.
      if (!error.empty()) return setup_error(error + "\n" + shrink_usage);
    } else if (a[i] == "--max-runs" && i + 1 < a.size() && parse_count(a[i + 1], 1, 1000000, &n)) {
      o->max_runs = static_cast<size_t>(n);
      ++i;
    } else if (a[i] == "-o" && i + 1 < a.size() && a[i + 1] != "--") {
      o->out_file = a[++i];
    } else if (a[i].empty() || a[i][0] == '-' || !o->case_path.empty()) {
      return setup_error("shrink: bad option or value: " + a[i] + "\n" + shrink_usage);
    } else {
      o->case_path = a[i];
    }
  }
  // The second test covers both a missing "--" (i is a.size()) and one with nothing after it. For
  // {"c.in", "--", "./p"} i is 1 and the program becomes {"./p"}. Past this point program[0]
  // exists, which shrink_command relies on.
  if (o->case_path.empty() || i + 1 >= a.size()) return setup_error(shrink_usage);
  o->program.assign(a.begin() + static_cast<long>(i) + 1, a.end());
  return 0;
}

}  // namespace

// Returns 0 with a shrunk instance delivered, 2 for a setup error, which includes a program that
// passes the case, and 128 plus the signal's number when interrupted.
int shrink_command(const args& a) {
  shrink_options o;
  if (int status = parse_shrink(a, &o)) return status;
  const size_t max_runs = o.max_runs;
  const std::string& out_file = o.out_file;
  std::string text, error;
  bool missing = false;
  if (!read_set_file(o.case_path, &text, &error, &missing)) {
    return setup_error("shrink: " + (missing ? "no such case: " + o.case_path : error));
  }
  // From here a signal only sets interrupted. The runs and the shrinking both get its address, and
  // the code below turns it into the exit status.
  end_on_signals();
  reference first = solve_text(text);
  // The limit is set once, from the larger of the two reference outputs for the original case, and
  // then holds for each candidate.
  size_t output_bytes = output_limit(o, std::max(first.out.size(), first.err.size()));
  run_setup setup;
  // The box hides the case and its references, not its folder: a program's
  // helpers may sit beside them.
  fs::path base = o.case_path;
  // Only ".in" is cut off: "set/001.in" gives the base "set/001", while a case under another name
  // is its own base. The case path itself is hidden separately, so it is covered either way.
  if (base.extension() == ".in") base.replace_extension();
  o.hidden = {o.case_path};
  for (const fs::path& file : case_files(base)) o.hidden.push_back(file.string());
  if (!out_file.empty()) o.hidden.push_back(out_file);
  if (std::string error; !prepare_runs(o, "", output_bytes, &setup, &error)) {
    return setup_error(error);
  }
  say_run_notes(o, setup);

  auto log = [](const char* name, size_t before, size_t after, size_t runs) {
    std::cerr << "mxcalc-cases: " << name << ": " << size_text(before) << " -> " << size_text(after)
              << ", " << runs << " runs\n";
  };
  bool unwritable = false;
  size_t calls = 0;
  // The shrinker calls this for a candidate and its reference. Only runs that reached a verdict
  // are counted, so a run cut short does not use up the one announcement of the failure being
  // kept.
  auto run = [&](const std::string& candidate, const reference& ref, candidate_run* c) {
    bool ran = run_once(setup.plan, candidate, ref, o.program[0], c, &unwritable);
    if (ran && ++calls == 1 && !c->result.passed()) {
      // The goal: whatever the first run gives.
      std::cerr << "mxcalc-cases: " << terminal_safe(o.case_path) << ": " << c->result.name()
                << ": " << terminal_safe(c->result.message) << "\n";
    }
    return ran;
  };
  shrink_bounds bounds;
  bounds.max_runs = max_runs;
  bounds.stop = &interrupted;
  shrink_result shrunk = shrink_failure(text, run, bounds, log);
  // The order of these checks matters. A candidate that could not be written, or a run that was
  // interrupted, yields no verdict, and testing shrunk.failed first could report either as a
  // program that passes.
  if (unwritable) return setup_error("shrink: cannot write into " + setup.plan.scratch);
  // Done before both the interrupted and the normal ending, so that processes started by the
  // program do not outlive the command.
  kill_descendants(getpid());
  if (interrupted) {
    std::cerr << "mxcalc-cases: interrupted; the running program was ended\n";
    // The shell's convention for death by signal: SIGINT is 2, so the status is 130.
    return 128 + interrupted;
  }
  if (!shrunk.failed) {
    return setup_error("shrink: " + o.program[0] + " passes " + o.case_path +
                       ": nothing to shrink");
  }
  const std::string& best = shrunk.text;
  const verdict& last = shrunk.last.result;
  const size_t runs = shrunk.runs;
  // Reaching the limit is only noted: the best instance so far is still delivered with status 0,
  // though more runs might have made it smaller.
  if (runs >= max_runs) {
    std::cerr << "mxcalc-cases: stopped at --max-runs " << max_runs << "\n";
  }
  std::cerr << "mxcalc-cases: " << size_text(text.size()) << " -> " << size_text(best.size())
            << " in " << runs << " runs: " << last.name() << ": " << terminal_safe(last.message)
            << "\n";
  if (!out_file.empty()) {
    if (!write_file(out_file, best)) return setup_error("shrink: cannot write " + out_file);
    std::cerr << "mxcalc-cases: rerun: " << terminal_safe(reproduce_line(o.program, out_file))
              << "\n";
    return 0;
  }
  std::cerr << "mxcalc-cases: rerun: " << terminal_safe(reproduce_line(o.program, "SMALL.in"))
            << " (with the instance below saved as SMALL.in, or -o FILE)\n";
  // The instance alone goes to standard output and the notes go to standard error, so redirecting
  // the output gives a usable case file.
  std::cout << best;
  return finish_output();
}

}  // namespace mxcalc_cases
