/*
 * Turns the words of a check command line into a filled check_options, or an error on standard
 * error and status 2. parse_check walks the words up to -- and offers each first to
 * take_run_option, which grade calls too for the limits, isolation, cgroup and folder options;
 * what remains is check's own. Both functions move a shared index onto a value they consume, so
 * the loop's own step lands on the next option. The words after -- become the program without
 * being looked at.
 */
#include "cases/cli/check_options.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include "cases/cli/commands.h"
#include "cases/os/system_calls.h"

namespace mxcalc_cases {

const char* const check_usage =
    "usage: mxcalc-cases check [-j N] [--time-limit SECONDS] [--wall-limit SECONDS]\n"
    "                          [--memory-limit MB] [--output-limit MB] [--process-limit N]\n"
    "                          [--isolation auto|on|off] [--cgroup auto|off|DIR]\n"
    "                          [--allow DIR]... [--cases LIST]\n"
    "                          [--failed-from FILE]\n"
    "                          [--report json|junit|tap|html:FILE]... [-q] [-v]\n"
    "                          [--max-failures N] [--repeat N] [--show-output]\n"
    "                          [--group-scoring share|all]\n"
    "                          [--color auto|always|never] DIR -- PROGRAM [ARG...]";

namespace {

bool one_of(const std::string& value, std::initializer_list<const char*> allowed) {
  return std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return value == a; });
}

}  // namespace

bool take_run_option(const args& a, size_t* at, run_options* o, std::string* error) {
  static const char* const names[] = {"--time-limit",   "--wall-limit",    "--memory-limit",
                                      "--output-limit", "--process-limit", "--isolation",
                                      "--cgroup",       "--allow"};
  // Bound before *at moves, so the messages below still name the option and not its value.
  const std::string& arg = a[*at];
  if (std::none_of(std::begin(names), std::end(names), [&](const char* n) { return arg == n; })) {
    return false;
  }
  // The word -- ends the options and is no value: in --cgroup -- ./solver the option is reported
  // as lacking one. True is still returned, since the word was a run option; callers tell an error
  // by *error.
  if (*at + 1 >= a.size() || a[*at + 1] == "--") {
    *error = o->command + ": " + arg + " takes a value";
    return true;
  }
  const std::string& value = a[++*at];
  long n = 0;
  // A refused number or word sets ok to false inside its condition, so that branch is skipped, no
  // later name matches, and the single report after the chain covers it.
  bool ok = true;
  if (arg == "--time-limit") {
    ok = parse_seconds(value, &o->limits.cpu_seconds);
  } else if (arg == "--wall-limit") {
    ok = parse_seconds(value, &o->limits.wall_seconds);
  } else if (arg == "--memory-limit" && (ok = parse_count(value, 0, 1 << 20, &n))) {
    o->limits.memory_mb = n;
  } else if (arg == "--output-limit" && (ok = parse_count(value, 1, 1 << 20, &n))) {
    o->output_mb = n;
  } else if (arg == "--process-limit" && (ok = parse_count(value, 0, 1 << 20, &n))) {
    o->limits.processes = n;
  } else if (arg == "--isolation" && (ok = one_of(value, {"auto", "on", "off"}))) {
    o->isolation = value == "on"    ? isolation_mode::on
                   : value == "off" ? isolation_mode::off
                                    : isolation_mode::automatic;
  } else if (arg == "--cgroup") {
    o->cgroup = value == "auto" ? std::string() : value;
  } else if (arg == "--allow") {
    // The overload with an error code does not throw: a path that cannot be looked up counts as no
    // folder.
    std::error_code unused;
    if (!std::filesystem::is_directory(value, unused)) {
      *error = o->command + ": --allow takes a folder, not " + value;
      return true;
    }
    o->allow.push_back(value);
  }
  if (!ok) *error = o->command + ": bad option or value: " + arg + " " + value;
  // Kept as typed, so a command with the same limits can be printed later; grade also puts these
  // words into its key. A repeated limit stands here twice, while its field holds the last value.
  o->words.insert(o->words.end(), {arg, value});
  return true;
}

int parse_check(const args& a, check_options* o) {
  size_t i = 0;
  for (; i < a.size() && a[i] != "--"; ++i) {
    const std::string& arg = a[i];
    bool has_value = i + 1 < a.size() && a[i + 1] != "--";
    long n = 0;
    std::string error;
    if (take_run_option(a, &i, o, &error)) {
      if (!error.empty()) return setup_error(error + "\n" + check_usage);
    } else if (arg == "-q") {
      o->quiet = true;
    } else if (arg == "-v") {
      o->verbose = true;
    } else if (arg == "-j" && has_value && parse_count(a[++i], 1, 1024, &n)) {
      o->parallel = static_cast<int>(n);
    } else if (arg == "--color" && has_value && one_of(a[i + 1], {"auto", "always", "never"})) {
      const std::string& value = a[++i];
      o->color = value == "always"  ? color_choice::always
                 : value == "never" ? color_choice::never
                                    : color_choice::automatic;
    } else if (arg == "--max-failures" && has_value && parse_count(a[i + 1], 1, 1 << 30, &n)) {
      o->max_failures = n;
      ++i;
    } else if (arg == "--repeat" && has_value && parse_count(a[i + 1], 1, 100, &n)) {
      o->repeat = static_cast<int>(n);
      ++i;
    } else if (arg == "--show-output") {
      o->show_output = true;
    } else if (arg == "--group-scoring" && has_value && one_of(a[i + 1], {"share", "all"})) {
      o->scoring = a[++i] == "all" ? group_scoring::all : group_scoring::share;
    } else if (arg == "--cases" && has_value && valid_case_list(a[i + 1])) {
      o->cases = a[++i];
    } else if (arg == "--failed-from" && has_value) {
      o->failed_from = a[++i];
    } else if (arg == "--report" && has_value) {
      const std::string& request = a[++i];
      // Split at the first colon, so the path may hold others: html:out:1.html gives the format
      // html and the path out:1.html. An empty path is refused.
      size_t colon = request.find(':');
      report_request r;
      if (colon == std::string::npos || colon + 1 == request.size() ||
          !parse_report_format(request.substr(0, colon), &r.format)) {
        return setup_error(
            "check: --report takes json:FILE, junit:FILE, tap:FILE or html:FILE (- "
            "for standard output), not " +
            request);
      }
      r.path = request.substr(colon + 1);
      for (const auto& earlier : o->reports) {
        if (earlier.path == "-" && r.path == "-") {
          return setup_error("check: only one report can go to standard output");
        }
      }
      o->reports.push_back(r);
      if (r.path != "-") o->hidden.push_back(r.path);  // a run may not read nor forge it
    } else if (arg[0] != '-' && !o->dir.empty()) {
      // A second bare word is answered with a corrected command line, the word moved behind --.
      return setup_error("check: " + arg + " after the set: the program comes after --, as in " +
                         "mxcalc-cases check " + o->dir + " -- " + arg);
    } else if (arg[0] == '-' || !o->dir.empty()) {
      return setup_error("check: bad option or value: " + arg + "\n" + check_usage);
    } else {
      o->dir = arg;
    }
  }
  // Without -- the loop ends with i at a.size(), and with -- as the last word i + 1 equals it:
  // both mean that no program was given.
  if (o->dir.empty() || i + 1 >= a.size()) return setup_error(check_usage);
  o->program.assign(a.begin() + static_cast<long>(i) + 1, a.end());
  // -j accepts numbers from 1, so 0 can only mean that it was not given.
  if (o->parallel == 0) o->parallel = usable_processors();
  return 0;
}

}  // namespace mxcalc_cases
