// audit: whether a set catches the mistakes students typically make, and
// whether it gives known programs the verdicts they should get. Each
// mistake is a switch of the plain model of the solver (model/); a case
// catches one where the model with it gives other bytes or another status
// than the case's references. Known programs run in the box, as check runs
// them.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "cases/box/process_tree.h"
#include "cases/box/run_setup.h"
#include "cases/box/runner.h"
#include "cases/check/verdict.h"
#include "cases/cli/check_options.h"
#include "cases/cli/commands.h"
#include "cases/cli/signals.h"
#include "cases/model/solver_model.h"
#include "cases/os/system_calls.h"
#include "cases/report/judged_case.h"
#include "cases/set/case_lists.h"
#include "cases/set/extension.h"
#include "cases/set/set_cases.h"
#include "cases/set/set_files.h"
#include "cases/set/set_writer.h"
#include "cases/text/escaping.h"
#include "cases/text/shell_words.h"

namespace mxcalc_cases {

// Printed where options are unknown or do not fit together. The first form asks which mistakes the
// set catches, the other three run programs on it; parse_audit refuses a mix of the two.
const char* const audit_usage =
    "usage: mxcalc-cases audit SET [--extend N [--seed S]] [--report json:FILE]\n"
    "       mxcalc-cases audit SET [check's limits, -j N] --expect VERDICT -- PROGRAM [ARG...]\n"
    "       mxcalc-cases audit SET [check's limits, -j N] --expect-file FILE\n"
    "       mxcalc-cases audit SET [check's limits, -j N] --slow-correct -- PROGRAM [ARG...]";

namespace {

// A program that should get a verdict: at least one case with it, and no
// case with another but passed.
struct known_program {
  verdict_kind expected = verdict_kind::passed;
  std::vector<std::string> program;
};

// What parse_audit read. An empty known list selects audit_mistakes, a filled one audit_programs.
// The other defaults mean "not given": parallel 0 becomes the usable processors, seed -1 leaves
// the start to the set's own seeds, and extend 0 adds no case.
struct audit_options {
  run_options run;
  int parallel = 0;
  std::string set, report;
  long extend = 0;
  long seed = -1;
  std::vector<known_program> known;
  bool slow_correct = false;
};

// The lines of an --expect-file: VERDICT PROGRAM [ARG...], split at blanks;
// blank lines and lines from '#' are passed over.
bool read_expect_file(const std::string& path, std::vector<known_program>* known,
                      std::string* error) {
  std::string text;
  if (!read_set_file(path, &text, error)) return false;
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    // The split knows no quotes: the line wrong-output ./calc "a b" gives the program ./calc with
    // two arguments, "a and b", each keeping its quote sign.
    std::istringstream words(line);
    std::string word;
    known_program k;
    std::string verdict;
    words >> verdict;
    // The test is on the first word, so a '#' after leading blanks also starts a comment, while a
    // '#' further on in the line is an argument. Skipped lines still count for the number in the
    // error.
    if (verdict.empty() || verdict[0] == '#') continue;
    while (words >> word) k.program.push_back(word);
    // Flaky is refused as an expectation because it comes from repeated runs that disagree, and
    // run_program runs each case once.
    if (!parse_kind(verdict, &k.expected) || k.expected == verdict_kind::flaky ||
        k.program.empty()) {
      *error = path + ", line " + std::to_string(number) +
               ": not VERDICT PROGRAM [ARG...]: " + terminal_safe(line);
      return false;
    }
    known->push_back(std::move(k));
  }
  // A file of nothing but blank lines and comments is an error, so parse_audit can take a
  // non-empty known list as the sign that --expect-file was given.
  if (known->empty()) *error = path + " names no program";
  return !known->empty();
}

int parse_audit(const args& a, audit_options* o) {
  o->run.command = "audit";
  size_t i = 0;
  std::string expect;
  bool expect_given = false;
  // Options end at the first "--"; all after it belongs to the program, even words that look like
  // options. On leaving the loop, i stands at the "--", or at a.size() if there is none.
  for (; i < a.size() && a[i] != "--"; ++i) {
    const std::string& arg = a[i];
    // The "--" never counts as a value, so "--expect --" falls through to the error below instead
    // of swallowing the separator.
    bool has_value = i + 1 < a.size() && a[i + 1] != "--";
    long n = 0;
    std::string error;
    // The shared run options come first. A true result with a filled error means the option was
    // known but its value was bad, so the branches below must not see it.
    if (take_run_option(a, &i, &o->run, &error)) {
      if (!error.empty()) return setup_error(error + "\n" + audit_usage);
    } else if (arg == "-j" && has_value && parse_count(a[++i], 1, 1024, &n)) {
      o->parallel = static_cast<int>(n);
    } else if (arg == "--report" && has_value && a[i + 1].rfind("json:", 0) == 0 &&
               a[i + 1].size() > 5) {
      // Drops the five characters of "json:", so json:out.json leaves out.json. The size test
      // above keeps an empty file name out.
      o->report = a[++i].substr(5);
    } else if (arg == "--extend" && has_value && parse_count(a[i + 1], 1, 100000, &n)) {
      o->extend = n;
      ++i;
    } else if (arg == "--seed" && has_value && parse_count(a[i + 1], 0, seed_count - 1, &n)) {
      o->seed = n;
      ++i;
    } else if (arg == "--expect" && has_value) {
      expect = a[++i];
      expect_given = true;
    } else if (arg == "--expect-file" && has_value) {
      if (!read_expect_file(a[++i], &o->known, &error)) return setup_error("audit: " + error);
    } else if (arg == "--slow-correct") {
      // Takes no value: the program stands after the "--" and is picked up once the loop is done.
      o->slow_correct = true;
    } else if (!arg.empty() && arg[0] != '-' && o->set.empty()) {
      // The first word without a dash is the set. A second one finds o->set filled and ends in the
      // error below.
      o->set = arg;
    } else {
      return setup_error("audit: bad option or value: " + arg + "\n" + audit_usage);
    }
  }
  std::vector<std::string> program;
  if (i < a.size()) program.assign(a.begin() + static_cast<long>(i) + 1, a.end());
  bool runs = expect_given || o->slow_correct || !o->known.empty();
  // The checks in order: a set must be named; at most one of the three ways to give programs;
  // --extend not together with programs; --seed only with --extend; and words after "--" exactly
  // when --expect or --slow-correct needs them. This must come before the pushes to known below,
  // since here a filled known can only stem from --expect-file.
  if (o->set.empty() || (expect_given + o->slow_correct + !o->known.empty() > 1) ||
      (o->extend > 0 && runs) || (o->seed >= 0 && o->extend == 0) ||
      (!program.empty() != (expect_given || o->slow_correct))) {
    return setup_error(audit_usage);
  }
  if (expect_given) {
    // The passed here is only a start value: parse_kind puts the verdict asked for in its place,
    // or the command ends with an error.
    known_program k{verdict_kind::passed, program};
    if (!parse_kind(expect, &k.expected) || k.expected == verdict_kind::flaky) {
      return setup_error(
          "audit: --expect takes a verdict (passed, wrong-output, timed-out, ...), "
          "not " +
          expect);
    }
    o->known.push_back(k);
  }
  // A slow but correct program must pass every case, so it is audited as a known program with the
  // verdict passed.
  if (o->slow_correct) o->known.push_back({verdict_kind::passed, program});
  if (o->parallel == 0) o->parallel = usable_processors();
  return 0;
}

// Three lists in step: inputs[i] and expected[i] belong to cases[i]. The bytes are held in memory
// because the mistakes are tried on the text, without running a program.
struct loaded_set {
  std::vector<set_case> cases;
  std::vector<std::string> inputs;
  std::vector<reference> expected;
};

// Fills *s from the files of the set. The lists are emptied first because extend_set calls this
// again on a filled loaded_set, and the old entries would otherwise stay beside the new ones.
int load(const std::string& set, loaded_set* s) {
  std::string error;
  s->cases.clear();
  s->inputs.clear();
  s->expected.clear();
  if (!load_set_cases(set, &s->cases, &error)) return setup_error("audit: " + error);
  for (const auto& c : s->cases) {
    std::string text;
    if (!read_set_file(c.input, &text, &error)) return setup_error("audit: " + error);
    s->inputs.push_back(std::move(text));
    s->expected.push_back(c.expected);
  }
  return 0;
}

// Adds up to o.extend cases that catch what the set does not; says what it
// added and what is left.
int extend_set(const audit_options& o, loaded_set* s) {
  std::vector<mistake> left = not_caught(s->inputs, s->expected);
  if (left.empty()) {
    std::cout << "audit: the set catches every typical mistake a case can catch: nothing added\n";
    return 0;
  }
  // With --seed the walk starts there. Without it, the last case in the set's order that has a
  // seed decides: seeds 10, 11 and none give 12. If no case has one, first stays -1 and the
  // command asks for --seed.
  long first = o.seed;
  for (const auto& c : s->cases) {
    if (o.seed < 0 && c.seed >= 0) first = c.seed + 1;  // the walk of make goes on
  }
  if (first < 0) {
    return setup_error("audit: --extend: no case of " + o.set +
                       " has a seed to go on from (NNN.seed): give one with --seed S");
  }
  extension found = catching_cases(static_cast<uint32_t>(first), left, static_cast<int>(o.extend));
  std::vector<std::string> names;
  std::string error;
  // If the search found nothing, the set's files are left alone, and the lines below still say
  // "added 0 cases" and what is not caught.
  if (!found.cases.empty() && !add_cases(o.set, s->cases, found.cases, &names, &error)) {
    return setup_error("audit: " + error);
  }
  std::cout << "audit: added " << found.cases.size()
            << (found.cases.size() == 1 ? " case" : " cases");
  if (!names.empty()) std::cout << " (" << case_list(names) << ")";
  std::cout << " from " << found.seeds << " seeds on from seed " << first
            << ", each catching a mistake the cases before it did not\n";
  if (!found.left.empty()) {
    // Tells the two reasons for a rest apart: with --extend 3 and three cases added, the count was
    // used up; with fewer, the search ended without finding a case for what is left.
    bool ran_out = static_cast<long>(found.cases.size()) == o.extend;
    std::cout << "audit: "
              << (ran_out ? "--extend " + std::to_string(o.extend) + " ran out"
                          : "no case of " + std::to_string(found.seeds) + " seeds caught them")
              << "; not caught still: " << mistake_names(found.left) << "\n";
  }
  // Reads the set again from its files, so that audit_mistakes counts the added cases under their
  // names in the set.
  return load(o.set, s);
}

// Says which mistakes the set catches, into *json too: 0 where it catches
// every one a case can catch, 1 where not, else a status of failure.
int audit_mistakes(const audit_options& o, loaded_set* set, nlohmann::json* report) {
  loaded_set& s = *set;
  nlohmann::json& json = *report;
  if (o.extend > 0) {
    if (int status = extend_set(o, &s)) return status;
  }
  json["mistakes"] = nlohmann::json::array();
  size_t caught = 0, catchable = 0;
  for (const auto& m : mistakes()) {
    std::cout << m.name << " (" << m.description << "): ";
    nlohmann::json one{{"name", m.name}, {"description", m.description}};
    // A mistake no case can catch is listed but not counted in catchable, so it cannot turn the
    // status into 1.
    if (m.uncatchable != nullptr) {
      std::cout << "no case can catch it (" << m.uncatchable << ")\n";
      one["catchable"] = false;
      json["mistakes"].push_back(one);
      continue;
    }
    ++catchable;
    std::vector<std::string> by;
    // Goes on after the first hit, since the report lists every case that catches the mistake,
    // though the printed line names only the first.
    for (size_t i = 0; i < s.cases.size(); ++i) {
      if (catches(s.inputs[i], s.expected[i], m.kind)) by.push_back(s.cases[i].name);
    }
    caught += by.empty() ? 0 : 1;
    if (by.empty()) {
      std::cout << "not caught\n";
    } else {
      std::cout << "caught by " << by.size() << (by.size() == 1 ? " case" : " cases")
                << " (first: " << terminal_safe(by.front()) << ")\n";
    }
    one["catchable"] = true;
    one["caught"] = !by.empty();
    one["caught_by"] = by;
    json["mistakes"].push_back(one);
  }
  json["caught"] = caught;
  json["catchable"] = catchable;
  json["mistakes_known"] = mistakes().size();
  std::cout << "audit: the set catches " << caught << " of " << catchable << " typical mistakes";
  if (catchable < mistakes().size()) {
    std::cout << " (" << mistakes().size() - catchable << " more no case can catch)";
  }
  std::cout << "\n";
  // For example, 12 known mistakes of which 2 are uncatchable and 9 caught print "9 of 10" and "2
  // more", and give 1 for the one missed.
  return caught == catchable ? 0 : 1;
}

// Runs program on every case as check does: its reports in the set's
// order, or a status (2 for a setup error, 128 + a signal).
int run_program(const audit_options& o, const std::vector<std::string>& program,
                const std::vector<set_case>& cases, std::vector<case_report>* reports) {
  // Works on a copy, so that the program and the hidden report of this run do not pile up in the
  // shared options when several programs are audited.
  run_options run = o.run;
  run.program = program;
  if (!o.report.empty()) run.hidden.push_back(o.report);  // a run may not read nor forge it
  run_setup setup;
  std::string error;
  if (!prepare_runs(run, o.set, output_limit(run, largest_reference(cases)), &setup, &error)) {
    return setup_error(error);
  }
  say_run_notes(run, setup);
  std::vector<std::string> inputs;
  inputs.reserve(cases.size());
  for (const auto& c : cases) inputs.push_back(c.input.string());
  // One slot for each case before any run starts: outcomes are stored by job number, so the
  // reports keep the set's order whatever order the parallel runs end in.
  reports->assign(cases.size(), {});
  bool finished = run_jobs(
      setup.plan, inputs, o.parallel,
      [&](size_t job, const run_outcome& outcome) {
        (*reports)[job] = judged_case(cases[job], outcome, setup.plan.limits, program[0], false);
        // Never stops early: a failing case is a result here, and the expectation is judged over
        // all cases.
        return true;
      },
      &interrupted);
  // Ends what the runs may have left running below this process, after an interruption as well as
  // after a full pass.
  kill_descendants(getpid());
  if (!finished) {
    std::cerr << "\nmxcalc-cases: interrupted; the running programs were ended\n";
    // The shell's convention for a signal: SIGINT, number 2, gives 130. Being above 1, it also
    // keeps audit_command from writing a report.
    return 128 + interrupted;
  }
  return 0;
}

// The verdicts of reports by kind, in the kinds' order: "3 wrong-output
// (first: 004), 97 passed".
std::string verdicts_said(const std::vector<case_report>& reports) {
  std::string text;
  // Walks the kinds by number and so relies on flaky being the last one; a kind added after it
  // would be missing from the text.
  for (int k = 0; k <= static_cast<int>(verdict_kind::flaky); ++k) {
    std::vector<std::string> names;
    for (const auto& r : reports) {
      if (static_cast<int>(r.result.kind) == k) names.push_back(r.name);
    }
    if (names.empty()) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(names.size()) + " " + kind_name(static_cast<verdict_kind>(k));
    if (k != static_cast<int>(verdict_kind::passed)) text += " (first: " + names.front() + ")";
  }
  return text;
}

// The least time limit proposed: below it a run's start in the box is much
// of its time.
constexpr double least_limit = 0.1;

// 2 x the slowest case's CPU time, rounded up to the hundredth.
double proposed_limit(const std::vector<case_report>& reports, std::string* slowest, double* most) {
  *most = 0;
  for (const auto& r : reports) {
    // With >= a tie goes to the later case, and slowest gets a name even when every time is 0.
    if (r.cpu_seconds >= *most) {
      *most = r.cpu_seconds;
      *slowest = r.name;
    }
  }
  // A slowest case of 0.123 s gives 0.246, rounded up to 0.25. One of 0.03 s gives 0.06, which is
  // raised to 0.1.
  return std::max(least_limit, std::ceil(2 * *most * 100) / 100);
}

// Why a program did not get the verdicts expected, or "as expected".
std::string expectation_said(verdict_kind expected, bool required, bool forbidden) {
  if (required && !forbidden) return "as expected";
  std::string why = "NOT as expected:";
  if (!required) why += std::string(" no case ") + kind_name(expected);
  if (!required && forbidden) why += ";";
  if (forbidden) {
    why += expected == verdict_kind::passed
               ? std::string(" a case not passed")
               : std::string(" verdicts other than passed and ") + kind_name(expected);
  }
  return why;
}

// Runs the known programs and says whether each got what it should, into
// *json too: 0 where all did, 1 where not, else a status of failure.
int audit_programs(const audit_options& o, const loaded_set& s, nlohmann::json* report) {
  nlohmann::json& json = *report;
  // Set up before the first program starts, so that a signal ends the runs in order and comes back
  // as a status from run_program.
  end_on_signals();
  json["programs"] = nlohmann::json::array();
  bool all_as_expected = true;
  for (const auto& k : o.known) {
    std::vector<case_report> reports;
    if (int status = run_program(o, k.program, s.cases, &reports)) return status;
    bool required = false, forbidden = false;
    for (const auto& r : reports) {
      // Passed cases are never forbidden, as a wrong program may still get some right. Expecting
      // wrong-output, 3 wrong-output and 97 passed are as expected; one timed-out more is not, and
      // neither are 100 passed.
      required = required || r.result.kind == k.expected;
      forbidden = forbidden || (!r.result.passed() && r.result.kind != k.expected);
    }
    bool as_expected = required && !forbidden;
    all_as_expected = all_as_expected && as_expected;
    std::string program = terminal_safe(shell_line(k.program));
    nlohmann::json one{{"program", k.program},
                       {"expected", kind_name(k.expected)},
                       {"as_expected", as_expected},
                       {"verdicts", verdicts_said(reports)}};
    if (o.slow_correct) {
      std::string slowest;
      double most = 0;
      double limit = proposed_limit(reports, &slowest, &most);
      char text[96];
      std::snprintf(text, sizeof text, "took %.3f s of CPU time: --time-limit %.2f", most, limit);
      std::cout << "slow-correct: " << program << ": " << verdicts_said(reports);
      // A limit is proposed only when every case passed: the time of a failed run says nothing
      // about what a correct program needs.
      if (as_expected) {
        std::cout << "; the slowest case, " << slowest << ", " << text << " (twice that, and "
                  << least_limit << " s at the least)\n";
        one["slowest"] = slowest;
        one["time_limit"] = limit;
      } else {
        std::cout << ": not every case passed, so no time limit is proposed\n";
      }
    } else {
      std::cout << "expect " << kind_name(k.expected) << ": " << program << ": "
                << verdicts_said(reports) << ": "
                << expectation_said(k.expected, required, forbidden) << "\n";
    }
    json["programs"].push_back(one);
  }
  // The closing count is for the expectation forms; --slow-correct has one program, whose own line
  // has said it all.
  if (!o.slow_correct) {
    size_t good = 0;
    for (const auto& p : json["programs"]) good += p["as_expected"].get<bool>() ? 1 : 0;
    std::cout << "audit: " << good << " of " << o.known.size()
              << (o.known.size() == 1 ? " program gets" : " programs get")
              << " the verdicts expected\n";
  }
  return all_as_expected ? 0 : 1;
}

}  // namespace

int audit_command(const args& a) {
  audit_options o;
  if (int status = parse_audit(a, &o)) return status;
  loaded_set s;
  if (int status = load(o.set, &s)) return status;
  // Tried before the runs, so that a path that cannot be written is found at once and not after a
  // long audit.
  if (!o.report.empty() && !can_replace(o.report)) {
    return setup_error("audit: cannot write " + o.report + ": " + std::strerror(errno));
  }
  nlohmann::json json{{"set", o.set}};
  int status = o.known.empty() ? audit_mistakes(o, &s, &json) : audit_programs(o, s, &json);
  // 0 and 1 are both answers of the audit, and both get a report. Anything higher means there is
  // no full answer, so a report from earlier stays as it was.
  if (status > 1) return status;  // a setup error, or a signal
  if (!o.report.empty() && !replace_file(o.report, json.dump(2) + "\n")) {
    return setup_error("audit: cannot write " + o.report + ": " + std::strerror(errno));
  }
  // Output that could not be written overrides the verdict, so a caller does not take a cut-off
  // text for a finished audit.
  if (int failed = finish_output()) return failed;
  return status;
}

}  // namespace mxcalc_cases
