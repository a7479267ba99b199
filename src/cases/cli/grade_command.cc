// grade: every submission of a class built and checked on one set, in one
// stream of runs over all of them, into a gradebook, with each student's
// feedback and the class's page.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "cases/box/janitor.h"
#include "cases/box/process_tree.h"
#include "cases/box/run_setup.h"
#include "cases/box/runner.h"
#include "cases/check/verdict.h"
#include "cases/cli/check_options.h"
#include "cases/cli/commands.h"
#include "cases/cli/signals.h"
#include "cases/grade/class_outputs.h"
#include "cases/grade/gradebook.h"
#include "cases/grade/shrink_jobs.h"
#include "cases/grade/submissions.h"
#include "cases/model/solver_model.h"
#include "cases/os/system_calls.h"
#include "cases/report/console.h"
#include "cases/report/judged_case.h"
#include "cases/report/reports.h"
#include "cases/report/scoring.h"
#include "cases/set/case_files.h"
#include "cases/set/case_lists.h"
#include "cases/set/groups.h"
#include "cases/set/set_cases.h"
#include "cases/set/set_files.h"
#include "cases/text/escaping.h"
#include "cases/text/hashing.h"
#include "cases/text/shell_words.h"

namespace mxcalc_cases {

namespace fs = std::filesystem;

const char* const grade_usage =
    "usage: mxcalc-cases grade SET SUBMISSIONS -o OUT [--build CMD] [--run CMD]\n"
    "                          [--build-time-limit SECONDS] [--build-memory-limit MB]\n"
    "                          [-j N] [the limits, --isolation and --cgroup of check]\n"
    "                          [--group-scoring share|all] [--shard K/N]\n"
    "                          [--regrade [NAME...]] [--dry-run]\n"
    "       mxcalc-cases grade --merge OUT... -o OUT";

namespace {

// What grade's command line asks for, on top of the shared run options. The build, the program,
// the build limits and the scoring enter options_text and so the key; parallel, the shard and
// regrade do not, as they only decide which submissions run and how many at once.
struct grade_options : run_options {
  std::string set, submissions, out;
  std::string build;             // a shell command, or empty: nothing to build
  std::string run = "./solver";  // the program and its arguments, in the submission
  // Tells a typed --run from the default: only the default lets program_in look for another
  // executable.
  bool run_given = false;
  double build_seconds = 60;
  long build_memory_mb = 2048;
  int parallel = 0;
  group_scoring scoring = group_scoring::share;
  int shard = 1, shards = 1;
  bool regrade = false, dry_run = false;
  std::set<std::string> regrade_names;  // empty with regrade: all
  std::vector<std::string> merge;       // grade --merge: the outputs to join
};

// Reads K/N with both from 1 and K no greater than N: 2/4 gives 2 and 4, while 5/4 and 2/ are
// refused. So is a second slash, since parse_count takes digits only.
bool parse_shard(const std::string& text, int* k, int* n) {
  long a = 0, b = 0;
  size_t slash = text.find('/');
  if (slash == std::string::npos || !parse_count(text.substr(0, slash), 1, 100000, &a) ||
      !parse_count(text.substr(slash + 1), 1, 100000, &b) || a > b) {
    return false;
  }
  *k = static_cast<int>(a);
  *n = static_cast<int>(b);
  return true;
}

// Fills *o and returns 0, or 2 after an error. An option whose value its parser refuses makes its
// condition false and falls through to the bad-option report. Bare words are collected and counted
// after the loop, because --merge allows none and a grade needs exactly two.
int parse_grade(const args& a, grade_options* o) {
  o->command = "grade";
  std::vector<std::string> positional;
  for (size_t i = 0; i < a.size(); ++i) {
    const std::string& arg = a[i];
    bool has_value = i + 1 < a.size();
    long n = 0;
    std::string error;
    if (take_run_option(a, &i, o, &error)) {
      if (!error.empty()) return setup_error(error + "\n" + grade_usage);
    } else if (arg == "-o" && has_value) {
      o->out = a[++i];
    } else if (arg == "--build" && has_value) {
      o->build = a[++i];
    } else if (arg == "--run" && has_value) {
      o->run = a[++i];
      o->run_given = true;
    } else if (arg == "--build-time-limit" && has_value &&
               parse_seconds(a[i + 1], &o->build_seconds)) {  // NOLINT(bugprone-branch-clone)
      ++i;
    } else if (arg == "--build-memory-limit" && has_value &&
               parse_count(a[i + 1], 0, 1 << 20, &n)) {
      o->build_memory_mb = n;
      ++i;
    } else if (arg == "-j" && has_value && parse_count(a[i + 1], 1, 1024, &n)) {
      o->parallel = static_cast<int>(n);
      ++i;
    } else if (arg == "--group-scoring" && has_value &&
               (a[i + 1] == "share" || a[i + 1] == "all")) {
      o->scoring = a[++i] == "all" ? group_scoring::all : group_scoring::share;
    } else if (arg == "--shard" && has_value && parse_shard(a[i + 1], &o->shard, &o->shards)) {
      ++i;
    } else if (arg == "--regrade") {
      o->regrade = true;
      // Takes the words up to the next option as names, so SET and SUBMISSIONS must not directly
      // follow --regrade. With no name the set stays empty, which grade_command reads as every
      // submission.
      while (i + 1 < a.size() && !a[i + 1].empty() && a[i + 1][0] != '-') {
        o->regrade_names.insert(a[++i]);
      }
    } else if (arg == "--dry-run") {
      o->dry_run = true;
    } else if (arg == "--merge") {
      while (i + 1 < a.size() && !a[i + 1].empty() && a[i + 1][0] != '-')
        o->merge.push_back(a[++i]);
      if (o->merge.empty()) return setup_error("grade: --merge takes the outputs to join");
    } else if (!arg.empty() && arg[0] == '-') {
      return setup_error("grade: bad option or value: " + arg + "\n" + grade_usage);
    } else {
      positional.push_back(arg);
    }
  }
  if (o->out.empty()) return setup_error(std::string("grade: -o OUT is missing\n") + grade_usage);
  // Merging runs nothing, so it needs neither a set and submissions nor a processor count.
  if (!o->merge.empty()) {
    if (!positional.empty()) return setup_error(grade_usage);
    return 0;
  }
  if (positional.size() != 2) return setup_error(grade_usage);
  o->set = positional[0];
  o->submissions = positional[1];
  if (o->parallel == 0) o->parallel = usable_processors();
  return 0;
}

// What a grade's results depend on besides a submission: the set, its
// groups and the options that judge.
std::string options_text(const grade_options& o) {
  std::string text = "build=" + o.build + "\nrun=" + o.run;
  // The options enter as typed and in their order, so the same limits in another order give
  // another key and a new grade.
  for (const auto& w : o.words) text += "\n" + w;
  char limits[96];
  // The shard and -j are left out on purpose of the key's use: the shards of one class must share
  // a key, or merge_command refuses to join them.
  std::snprintf(limits, sizeof limits, "\nbuild-limits=%g %ld\nscoring=%d", o.build_seconds,
                o.build_memory_mb, static_cast<int>(o.scoring));
  return text + limits;
}

// Splits at white space and gives quotes no meaning. A blank text gives no words; program_in
// refuses that before the runs, so later code may take the first word of --run without a test.
std::vector<std::string> split_words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// The program to check in a built copy: --run's words, those that name a
// file of the copy made absolute; by default ./solver, else the one
// executable the copy holds. False with why.
bool program_in(const grade_options& o, const fs::path& copy, std::vector<std::string>* program,
                std::string* why) {
  std::vector<std::string> words = split_words(o.run);
  if (words.empty()) {
    *why = "--run names no program";
    return false;
  }
  std::error_code e;
  if (!o.run_given && !fs::exists(copy / "solver", e)) {
    std::vector<std::string> found;
    // Looks at the top level of the copy alone. lstat does not follow links, so a link to an
    // executable does not count, and the test for a regular file keeps out folders, whose execute
    // bit is usually set.
    for (const auto& entry : fs::directory_iterator(copy, e)) {
      struct stat st {};
      if (lstat(entry.path().c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR)) {
        found.push_back(entry.path().filename().string());
      }
    }
    // With two executables the choice would be a guess, so the submission fails its setup and the
    // message gives the count.
    if (found.size() != 1) {
      *why = "no ./solver, and " + std::to_string(found.size()) +
             " executables to take instead (name one with --run)";
      return false;
    }
    words[0] = found[0];
  }
  // For python3 main.py with only main.py in the copy, main.py becomes an absolute path and
  // python3 stays as it is. The default ./solver becomes the copy's path followed by /solver,
  // since lexically_normal drops the dot.
  for (auto& w : words) {
    if (fs::exists(copy / w, e)) w = (copy / w).lexically_normal().string();
  }
  *program = words;
  return true;
}

// Makes a built copy the checker's again, readable by every run's uid and
// writable by none.
void settle_copy(const fs::path& copy) {
  std::error_code e;
  auto settle = [](const fs::path& p) {
    struct stat st {};
    // Links are left alone: chmod follows them and would change the target, which may lie outside
    // the copy.
    if (lstat(p.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return;
    // A build may have run under another uid; its files would otherwise stay that user's to
    // change. Only root can take them over.
    if (geteuid() == 0) lchown(p.c_str(), 0, 0);
    // Folders and files the owner can execute get 0755, the rest 0644, so other users can read and
    // run them while only the owner can write.
    chmod(p.c_str(), S_ISDIR(st.st_mode) || (st.st_mode & S_IXUSR) ? 0755 : 0644);
  };
  settle(copy);
  for (auto it = fs::recursive_directory_iterator(copy, e);
       !e && it != fs::recursive_directory_iterator(); it.increment(e)) {
    settle(it->path());
  }
}

// The steps of a submission, in order. building is skipped where there is no build command and
// shrinking where no shrink was started; a failed setup or build leads straight to done.
enum class phase { waiting, building, running, shrinking, done };

// A submission's failures are shrunk for its feedback within this time.
constexpr std::chrono::seconds shrink_time(20);

// The stream's job numbers of the shrinks' runs begin here, past any case's.
constexpr size_t first_shrink_job = size_t{1} << 48;

// One submission on its way through the stream.
struct in_progress {
  submission sub;
  std::string hash;
  fs::path copy;
  phase at = phase::waiting;
  // The build's plan and the program's: two, since a stream keeps what it
  // made of a plan by the plan's address.
  run_plan build_plan, plan;
  bool build_started = false;
  // next_case counts the cases handed to the stream, ended those that came back. Runs can end out
  // of order, so the submission is finished when ended reaches the number of cases, not when the
  // last case returns.
  size_t next_case = 0, ended = 0;
  std::vector<case_report> cases;
  std::vector<std::string> program;
  // For each typical mistake, whether the model with it has answered as
  // this program on every case so far.
  std::vector<bool> matching = std::vector<bool>(mistakes().size(), true);
  // Shrinks started and not yet taken back; the submission is completed when this returns to 0.
  size_t shrinks_left = 0;
  graded_submission result;
  std::chrono::steady_clock::time_point started;
};

// Drives the submissions through one run_stream. The stream asks next for work and hands outcomes
// to ended; a submission goes from begin through its build and cases to finish, then its shrinks,
// then complete, which stores it. Submissions overlap, so the progress of each sits in its
// in_progress, while this class holds what they share: the running count, the model's answers, the
// shrink jobs and the first error. The objects passed by reference must outlive it.
class grading {
 public:
  grading(const grade_options& o, const std::vector<set_case>& cases,
          const std::vector<case_group>& groups, const run_setup& base, const fs::path& work,
          gradebook* book, std::string key)
      : o_(o),
        cases_(cases),
        groups_(groups),
        base_(base),
        work_(work),
        book_(book),
        key_(std::move(key)) {}

  // Grades the submissions; false when interrupted or the gradebook cannot be
  // written (*error).
  bool run(std::vector<in_progress>* todo, std::vector<graded_submission>* graded,
           std::string* error) {
    // The vector must not grow or move while the stream runs: requests and shrink orders point at
    // plans inside its elements, and job numbers are made from its indexes.
    todo_ = todo;
    empty_input_ = (work_ / "empty.in").string();
    if (!write_file(empty_input_, "")) {
      *error = "grade: cannot write " + empty_input_ + ": " + std::strerror(errno);
      return false;
    }
    bool finished = run_stream(
        o_.parallel, [&](run_request* r) { return next(r); },
        [&](size_t job, const run_outcome& outcome) {
          ended(job, outcome);
          // False stops the stream: once the gradebook cannot be written, further grades would be
          // lost.
          return error_.empty();
        },
        &interrupted);
    shrinks_.cancel();  // those under way when the stream stopped
    // After an interruption only submissions that reached done are handed back. One cut short in
    // its cases or shrinks was not stored either, so the next grade takes it up again.
    for (auto& p : *todo) {
      if (p.at == phase::done) graded->push_back(p.result);
    }
    if (!error_.empty()) *error = error_;
    return finished && error_.empty();
  }

 private:
  // One job number for the build, reserved even where nothing is built, and one for each case.
  // With 10 cases, submission 2 owns jobs 22 to 32: 22 is its build and 23 its first case. ended
  // turns 32 back into submission 32 / 11 = 2 and remainder 10, the tenth case.
  size_t per_submission() const { return cases_.size() + 1; }

  // The next run of the submissions under way, the earliest first; a new
  // submission begins when those under way have none to give.
  bool next(run_request* r) {
    for (;;) {
      // Ended shrinks are collected before work is chosen, since they can complete a submission
      // and move first_ on.
      take_shrinks();
      // A shrink's run first: each waits for the one before it.
      if (shrinks_.next_request(r) || next_case(r)) {
        // Counted up here and down in ended; while it is above 0, an outcome is still to come and
        // next may answer that it has nothing for now.
        ++running_;
        return true;
      }
      // With nothing running, the stream would end: a shrink under way
      // asks for its next run in a moment.
      if (running_ > 0 || !shrinks_.busy() || interrupted) return false;
      shrinks_.wait(std::chrono::milliseconds(100));
    }
  }

  // Hands out a build or a case. A waiting submission is set up on the way: begin leaves it ready
  // to build or to run, and the tests that follow pick it up in the same pass.
  bool next_case(run_request* r) {
    // Those under way with nothing to give (a build running, their last
    // cases running) let a later submission begin, so no slot stands idle.
    for (size_t i = first_; i < todo_->size(); ++i) {
      in_progress& p = (*todo_)[i];
      if (p.at == phase::waiting && !begin(&p)) continue;  // done at once: a setup failure
      if (p.at == phase::building && !p.build_started) {
        // The build is handed out once. Until it ends there is no plan for the cases, so later
        // calls pass over this submission.
        p.build_started = true;
        *r = {&p.build_plan, i * per_submission(), empty_input_};
        return true;
      }
      if (p.at == phase::running && p.next_case < cases_.size()) {
        size_t c = p.next_case++;
        *r = {&p.plan, i * per_submission() + 1 + c, cases_[c].input.string()};
        return true;
      }
    }
    return false;
  }

  // Copies the submission and plans its build, or its runs where there is
  // nothing to build; false where it is done already (it could not be set up).
  bool begin(in_progress* p) {
    // The clock runs from here to finish: the copy, the build and the cases count towards the
    // seconds, the shrinks do not.
    p->started = std::chrono::steady_clock::now();
    p->result.name = p->sub.name;
    p->result.content_hash = p->hash;
    p->result.key = key_;
    // A name no other user can guess; traversable (bubblewrap, as root
    // without its capabilities, enters it for the build), its files the
    // build's alone.
    std::string pattern = (work_ / "XXXXXX").string();
    std::string why;
    if (mkdtemp(pattern.data()) == nullptr) {
      return fail_setup(p,
                        "cannot make a folder for the build: " + std::string(std::strerror(errno)));
    }
    // Set before the copying starts, so that complete also removes a copy that failed halfway.
    p->copy = pattern;
    if (!copy_submission(p->sub, p->copy, &why)) return fail_setup(p, why);
    chmod(p->copy.c_str(), 0711);
    if (o_.build.empty()) {
      p->result.build = build_result::none;
      return plan_runs(p);
    }
    // The build starts from the shared options and so keeps their isolation and hidden folders,
    // but has its own CPU and memory limits; a --wall-limit given for the cases is not carried
    // over. Its command goes to a shell, so pipes and && work there, unlike in --run.
    run_options b = o_;
    b.program = {"/bin/sh", "-c", o_.build};
    b.limits.cpu_seconds = o_.build_seconds;
    b.limits.wall_seconds = 0;
    b.limits.memory_mb = o_.build_memory_mb;
    b.workdir = p->copy.string();
    if (!plan_like(base_, b, o_.set, size_t{1} << 20, &p->build_plan, &why)) {
      return fail_setup(p, why);
    }
    p->at = phase::building;
    return true;
  }

  // Called after the build, or from begin where there is none. settle_copy comes first, since a
  // build can leave files that a run may not read; then program_in looks at what the build made.
  // False means that fail_setup has already finished the submission, so the caller must not touch
  // its phase.
  bool plan_runs(in_progress* p) {
    std::string why;
    settle_copy(p->copy);
    if (!program_in(o_, p->copy, &p->program, &why)) return fail_setup(p, why);
    run_options r = o_;
    r.program = p->program;
    // Worked out from the largest reference answer of the set, so one plan serves all its cases.
    size_t output = output_limit(o_, largest_reference(cases_));
    if (!plan_like(base_, r, o_.set, output, &p->plan, &why)) return fail_setup(p, why);
    p->at = phase::running;
    return true;
  }

  bool fail_setup(in_progress* p, const std::string& why) {
    p->result.build = build_result::not_run;
    p->result.build_output = why;
    finish(p);
    return false;
  }

  void ended(size_t job, const run_outcome& outcome) {
    --running_;
    // Runs of shrinks are claimed here by their job numbers. Were one to go on, the division below
    // would give an index far beyond the submissions.
    if (shrinks_.ended(job, outcome)) return;
    in_progress& p = (*todo_)[job / per_submission()];
    size_t c = job % per_submission();
    if (c == 0) {
      // The build: passed when it exits with 0 within its limits, whatever
      // it wrote.
      verdict v = judge(outcome, {0, outcome.out, outcome.err}, p.build_plan.limits, "the build");
      if (v.passed()) {
        p.result.build = build_result::ok;
        if (!plan_runs(&p)) return;
      } else {
        p.result.build = build_result::failed;
        std::string tail = text_tail(outcome.err + outcome.out, 12);
        // The verdict is kept to the first line, which is the part that say prints; the tail after
        // it is for the feedback.
        p.result.build_output = one_line(v.message) + (tail.empty() ? "" : "\n" + tail);
        finish(&p);
      }
      return;
    }
    const set_case& sc = cases_[c - 1];
    case_report r = judged_case(sc, outcome, p.plan.limits, split_words(o_.run)[0], false);
    // A failure carries two commands: one checks the case again under the same options, the other
    // feeds its input straight to the program. Both use --run as typed, not the absolute paths of
    // the copy, which is removed when the submission completes.
    if (!r.result.passed()) {
      std::vector<std::string> words{"mxcalc-cases", "check", o_.set, "--cases",
                                     std::to_string(case_number(r.name))};
      words.insert(words.end(), o_.words.begin(), o_.words.end());
      words.emplace_back("--");
      for (const auto& w : split_words(o_.run)) words.push_back(w);
      r.recheck = shell_line(words);
      r.reproduce = o_.run + " < " + shell_word(sc.input.string());
    }
    match(&p, c - 1, outcome);
    p.cases.push_back(std::move(r));
    if (++p.ended == cases_.size()) finish(&p);
  }

  // What the model answers with mistake m on case c, made once a grade.
  const mxcalc::solve_outcome& model_answer(size_t c, size_t m) {
    // Filled one case at a time, when a program that still matches some mistake first reaches the
    // case. Later submissions reuse the answers, so the model solves a case once for each mistake
    // and not once for each program.
    if (answers_.empty()) answers_.resize(cases_.size());
    if (answers_[c].empty()) {
      std::string text, why;
      read_set_file(cases_[c].input, &text, &why);
      for (const auto& info : mistakes()) answers_[c].push_back(model_solve(text, info.kind));
    }
    return answers_[c][m];
  }

  // Narrows down the mistakes this program may share. A case that differs in exit status, output
  // or error output rules a mistake out for good; a run that did not exit by itself, or wrote too
  // much, rules out all of them. The order of the tests spares the model where the answer is
  // already no.
  void match(in_progress* p, size_t c, const run_outcome& run) {
    bool plain = run.started && run.report.how == init_report::end::exited && !run.output_over;
    mxcalc::solve_outcome got{run.report.value, run.out, run.err};
    for (size_t m = 0; m < p->matching.size(); ++m) {
      if (p->matching[m]) p->matching[m] = plain && model_answer(c, m) == got;
    }
  }

  // Turns the collected cases into the result, then starts the shrinks or, where there are none,
  // completes the submission at once. It is reached from the last case, from a failed build and
  // from a failed setup, so it must cope with an empty list of cases.
  void finish(in_progress* p) {
    // Cases arrive in the order their runs ended. Sorting makes the stored order independent of
    // timing, and to_shrink relies on it to take the first failure by name.
    std::sort(p->cases.begin(), p->cases.end(),
              [](const case_report& a, const case_report& b) { return a.name < b.name; });
    graded_submission& g = p->result;
    g.cases = p->cases;
    score_sheet sheet = score_cases(groups_, g.cases, o_.scoring);
    // Without a program to run the score is 0, whatever score_cases makes of the empty list.
    g.score = g.build == build_result::failed || g.build == build_result::not_run ? 0 : sheet.score;
    g.max_score = sheet.max;
    g.group_scores.clear();
    for (const auto& s : sheet.groups) g.group_scores.push_back(s.score);
    g.passed = 0;
    g.failed = 0;
    for (const auto& c : g.cases) (c.result.passed() ? g.passed : g.failed) += 1;
    // Where no case ran the whole set counts as failed: with 40 cases, 0 passed and 40 failed.
    if (g.cases.empty()) g.failed = static_cast<int>(cases_.size());
    g.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - p->started).count();
    g.mistakes.clear();
    // A mistake is named only beside a failure: a program that passes every case also equals a
    // model whose mistake the set does not bring out.
    if (g.failed > 0 && !g.cases.empty()) {
      for (size_t m = 0; m < p->matching.size(); ++m) {
        if (p->matching[m]) g.mistakes.push_back(mistakes()[m].name);
      }
    }
    g.shrunk.clear();
    if (!start_shrinks(p)) complete(p);
  }

  // The first failure of each verdict kind in a visible group, to shrink;
  // a time-out is not (each try would take the whole limit), nor a run
  // that could not start.
  std::vector<const case_report*> to_shrink(const graded_submission& g) const {
    // These point into g.cases, so that vector must stay unchanged while they are in use.
    std::vector<const case_report*> first;
    for (const auto& c : g.cases) {
      verdict_kind k = c.result.kind;
      if (c.result.passed() || k == verdict_kind::timed_out || k == verdict_kind::not_run ||
          k == verdict_kind::cannot_run || k == verdict_kind::flaky || hidden_case(c.name)) {
        continue;
      }
      bool seen = std::any_of(first.begin(), first.end(),
                              [&](const case_report* f) { return f->result.kind == k; });
      // With one kind of failure in cases 3 and 5 and another in case 7, cases 3 and 7 are taken.
      if (!seen) first.push_back(&c);
    }
    return first;
  }

  // A shrunk instance is shown in the student's feedback, so shrinking a hidden group's case would
  // give away what the group tests.
  bool hidden_case(const std::string& name) const {
    return std::any_of(groups_.begin(), groups_.end(), [&](const case_group& g) {
      return g.hidden && case_listed(g.cases, case_number(name));
    });
  }

  // Starts the shrinks of the submission's failures; false where it has none.
  bool start_shrinks(in_progress* p) {
    // A dry run compares scores, builds and verdicts and writes no feedback, so shrinks would be
    // wasted time.
    if (o_.dry_run) return false;
    auto deadline = std::chrono::steady_clock::now() + shrink_time;
    size_t index = static_cast<size_t>(p - todo_->data());
    for (const case_report* c : to_shrink(p->result)) {
      const set_case* sc = nullptr;
      for (const auto& s : cases_) {
        if (s.name == c->name) sc = &s;
      }
      shrink_order order;
      std::string why;
      // An input that cannot be read again costs only the shrink; the failure stays in the result.
      if (sc == nullptr || !read_set_file(sc->input, &order.text, &why)) continue;
      order.owner = index;
      // The shrink runs the program of this submission's copy through its plan, which is why the
      // copy is kept until the last shrink has been taken back.
      order.plan = &p->plan;
      order.program_name = split_words(o_.run)[0];
      order.case_name = c->name;
      // The index separates submissions that shrink at the same time, the verdict's name the
      // shrinks within one, as to_shrink gives one case for each kind.
      order.input_path =
          (work_ / ("shrink-" + std::to_string(index) + "-" + c->result.name() + ".in")).string();
      order.deadline = deadline;
      shrinks_.start(std::move(order), &interrupted);
      ++p->shrinks_left;
    }
    if (p->shrinks_left > 0) p->at = phase::shrinking;
    return p->shrinks_left > 0;
  }

  // The shrinks that ended, into their submissions' results; a submission
  // whose shrinks have all ended is complete.
  void take_shrinks() {
    for (finished_shrink& f : shrinks_.take_finished()) {
      in_progress& p = (*todo_)[f.order.owner];
      const shrink_result& r = f.result;
      // An instance is reported only if its last run still failed and it was written; otherwise
      // the shrink just counts as ended.
      if (f.written && r.failed && !r.last.result.passed()) {
        // Expected and got come from the stream the verdict is about: standard error for a wrong
        // error output, standard output for the other kinds.
        bool err = r.last.result.kind == verdict_kind::wrong_error_output;
        const reference& ref = r.last.expected;
        p.result.shrunk.push_back({f.order.case_name, r.last.result.name(), r.last.result.message,
                                   r.text, err ? ref.err : ref.out, err ? r.last.err : r.last.out});
      }
      std::error_code e;
      fs::remove(f.order.input_path, e);
      // Shrinks can end in any order, so the list is sorted by case once the last is in.
      if (--p.shrinks_left == 0) {
        std::sort(p.result.shrunk.begin(), p.result.shrunk.end(),
                  [](const shrunk_failure& a, const shrunk_failure& b) {
                    return a.case_name < b.case_name;
                  });
        complete(&p);
      }
    }
  }

  // The submission's end: its folder removed, its line said, its result in
  // the gradebook.
  void complete(in_progress* p) {
    const graded_submission& g = p->result;
    p->at = phase::done;
    std::error_code e;
    // Neither a case nor a shrink needs the copy any more. An error here is passed over, because
    // the folder that holds all copies is removed at the end.
    fs::remove_all(p->copy, e);
    say(g);
    // Stored as soon as it is complete, so that an interrupted grade keeps it. After one failed
    // write no other is tried, and error_ keeps the first message.
    if (!o_.dry_run && error_.empty()) {
      std::string why;
      if (!book_->put(g, &why)) error_ = "grade: cannot write the gradebook: " + why;
    }
    while (first_ < todo_->size() && (*todo_)[first_].at == phase::done) ++first_;
  }

  void say(const graded_submission& g) {
    if (o_.dry_run) return;
    std::cout << terminal_safe(g.name) << ": ";
    if (g.build == build_result::failed || g.build == build_result::not_run) {
      std::cout << build_result_name(g.build) << ": "
                << terminal_safe(g.build_output.substr(0, g.build_output.find('\n')));
    } else {
      char score[64];
      std::snprintf(score, sizeof score, "%.2f / %.0f", g.score, g.max_score);
      std::cout << score << " (" << g.passed << " passed, " << g.failed << " failed)";
    }
    std::cout << "\n" << std::flush;
  }

  const grade_options& o_;
  const std::vector<set_case>& cases_;
  const std::vector<case_group>& groups_;
  const run_setup& base_;
  fs::path work_;
  gradebook* book_;
  std::string key_;
  std::string empty_input_;
  std::vector<in_progress>* todo_ = nullptr;
  std::vector<std::vector<mxcalc::solve_outcome>> answers_;  // by case, by mistake
  shrink_jobs shrinks_{first_shrink_job};
  size_t running_ = 0;  // runs given to the stream and not yet ended
  // Submissions before this index are done, so next_case starts its search here. One that ends
  // early is passed only once those before it are done as well.
  size_t first_ = 0;
  std::string error_;
};

report_header feedback_header(const gradebook& book, const graded_submission& g,
                              const std::vector<case_group>& groups) {
  // Filled from the gradebook and not from the options at hand, so merged and unchanged
  // submissions get their header the same way as newly graded ones.
  report_header h;
  h.set = book.meta("set");
  h.set_fingerprint = book.meta("set_fingerprint");
  h.cases_in_set = std::atoi(book.meta("cases").c_str());
  h.program = book.meta("run");
  h.started = book.meta("started");
  h.time_limit = book.meta("time_limit");
  h.memory_limit = book.meta("memory_limit");
  h.isolation = book.meta("isolation");
  h.limits = book.meta("limits");
  h.groups = groups;
  h.scoring = book.meta("scoring") == "all" ? group_scoring::all : group_scoring::share;
  h.wall_seconds = g.seconds;
  h.parallel = 1;
  return h;
}

// The student's own files: the text and HTML reports and Gradescope's
// results.json, a hidden group's cases as their verdicts only.
bool write_feedback(const fs::path& out, const gradebook& book, const graded_submission& g,
                    const std::vector<case_group>& groups, std::string* error) {
  report_header h = feedback_header(book, g, groups);
  score_sheet sheet = score_cases(groups, g.cases, h.scoring);
  std::vector<case_report> shown;
  // Only the shown copy of a hidden case is masked; the score sheet is made from the full cases,
  // and the gradebook keeps them.
  for (const auto& c : g.cases) {
    bool hidden = score_of_case(sheet, groups, c, h.scoring).hidden;
    shown.push_back(hidden ? masked_case(c) : c);
  }
  std::ostringstream text;
  char score[96];
  std::snprintf(score, sizeof score, "%.2f of %.0f", g.score, g.max_score);
  text << "mxcalc-cases grade: " << terminal_safe(g.name) << ": " << score << "\n";
  if (g.build != build_result::none && g.build != build_result::ok) {
    text << build_result_name(g.build) << ":\n" << terminal_safe(g.build_output, true) << "\n";
  }
  // The gradebook holds mistakes by name. The description is looked up here, and a name that
  // mistakes() lacks adds no line.
  for (const auto& name : g.mistakes) {
    for (const auto& m : mistakes()) {
      if (name == m.name) text << "your outputs match a typical mistake: " << m.description << "\n";
    }
  }
  console_style style;
  console lines(text, style, shown.size());
  for (size_t i = 0; i < shown.size(); ++i) lines.finished(i, shown[i]);
  // After a failed build or setup there are no cases to sum up; the text above has already given
  // the reason.
  if (!shown.empty()) lines.summary(h, shown);
  fs::path dir = out / "feedback" / g.name;
  std::error_code e;
  fs::create_directories(dir, e);
  for (const auto& f : g.shrunk) {
    std::string file = "shrunk-" + f.verdict + ".in";
    text << "the smallest instance found that fails as case " << terminal_safe(f.case_name)
         << " did (" << terminal_safe(f.verdict) << ": " << terminal_safe(f.message) << "), in "
         << file << ":\n"
         << indented_lines(f.instance, "    ") << "  expected: " << terminal_safe(f.expected)
         << "\n  got:      " << terminal_safe(f.got)
         << "\n  run it: " << terminal_safe(book.meta("run")) << " < " << file << "\n";
    // Stored beside the report under the name used in the printed command, which therefore works
    // from that folder.
    if (!replace_file(dir / file, f.instance)) {
      *error = "grade: cannot write " + (dir / file).string() + ": " + std::strerror(errno);
      return false;
    }
  }
  std::string html = html_report(h, shown);
  for (const auto& [name, content] : {std::pair<const char*, std::string>{"report.txt", text.str()},
                                      {"report.html", html},
                                      {"results.json", gradescope_report(h, shown)}}) {
    if (!replace_file(dir / name, content)) {
      *error = "grade: cannot write " + (dir / name).string() + ": " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

// Everything a grade writes besides the gradebook, from the gradebook.
int write_outputs(const fs::path& out, const gradebook& book) {
  // Writes the files of every submission in the gradebook, not only of those graded now, since the
  // table and the class page cover the whole class. The groups come from the gradebook too, which
  // lets a merge work without the set.
  std::vector<graded_submission> all;
  std::vector<case_group> groups;
  std::string error;
  if (!book.all(&all, &error) || !groups_from_text(book.meta("groups"), &groups, &error)) {
    return setup_error("grade: cannot read the gradebook: " + error);
  }
  for (const auto& g : all) {
    if (!write_feedback(out, book, g, groups, &error)) return setup_error(error);
  }
  for (const auto& [name, content] :
       {std::pair<const char*, std::string>{"gradebook.csv", gradebook_csv(all, groups)},
        {"class.html", class_page(book.meta("set"), all, groups)}}) {
    if (!replace_file(out / name, content)) {
      return setup_error("grade: cannot write " + (out / name).string() + ": " +
                         std::strerror(errno));
    }
  }
  return 0;
}

// Makes the output folder where needed and opens its gradebook. Returns 0, or the status of a
// reported error for the caller to return as it is.
int open_book(const fs::path& out, gradebook* book) {
  std::error_code e;
  fs::create_directories(out, e);
  if (e) return setup_error("grade: cannot make " + out.string() + ": " + e.message());
  std::string error;
  if (!book->open((out / "grades.sqlite").string(), &error)) return setup_error("grade: " + error);
  return 0;
}

int merge_command(const grade_options& o) {
  gradebook into;
  if (int status = open_book(o.out, &into)) return status;
  std::string key;
  std::string error;
  for (const auto& from_dir : o.merge) {
    gradebook from;
    fs::path path = fs::path(from_dir) / "grades.sqlite";
    std::error_code e;
    // Looked for before opening, so that a mistyped folder is reported by its name.
    if (!fs::exists(path, e)) return setup_error("grade: no gradebook in " + from_dir);
    if (!from.open(path.string(), &error)) return setup_error("grade: " + error);
    std::string its = from.meta("key");
    // Equal keys stand for the same set, groups and judging options, without which the scores
    // could not be compared. The first gradebook gives the key and the later ones must match it.
    if (!key.empty() && its != key) {
      return setup_error("grade: " + from_dir +
                         " was graded on another set or with other options than " + o.merge[0]);
    }
    key = its;
    // write_outputs reads its headers from the merged gradebook alone, so these values must travel
    // with the submissions.
    for (const char* m : {"key", "set", "set_fingerprint", "cases", "groups", "run", "started",
                          "time_limit", "memory_limit", "isolation", "limits", "scoring"}) {
      if (!into.set_meta(m, from.meta(m), &error)) return setup_error("grade: " + error);
    }
    std::vector<graded_submission> all;
    if (!from.all(&all, &error)) return setup_error("grade: " + error);
    for (const auto& g : all) {
      if (!into.put(g, &error)) return setup_error("grade: cannot write the gradebook: " + error);
    }
  }
  if (int status = write_outputs(o.out, into)) return status;
  std::cout << "grade: merged " << o.merge.size() << " gradebooks into " << terminal_safe(o.out)
            << "\n";
  return finish_output();
}

// A grade without writing: each student whose result would change, with the
// score before and after and the cases whose verdict changed.
void say_dry_run(const gradebook& book, const std::vector<graded_submission>& now) {
  std::vector<graded_submission> before;
  std::string error;
  book.all(&before, &error);
  std::map<std::string, const graded_submission*> old;
  for (const auto& g : before) old[g.name] = &g;
  size_t same = 0;
  for (const auto& g : now) {
    auto found = old.find(g.name);
    char line[160];
    if (found == old.end()) {
      std::snprintf(line, sizeof line, ": new, %.2f", g.score);
      std::cout << terminal_safe(g.name) << line << "\n";
      continue;
    }
    std::map<std::string, std::string> verdicts;
    for (const auto& c : found->second->cases) verdicts[c.name] = c.result.name();
    std::vector<std::string> changed;
    for (const auto& c : g.cases) {
      // A case missing from the old result gets an empty verdict from the map, which differs from
      // the new one, so it is listed as changed. That happens when an earlier build failed and
      // this one works.
      if (verdicts[c.name] != c.result.name()) changed.push_back(c.name);
    }
    // The build is compared as well: two results can both score 0, one for a failed build and one
    // for failed cases.
    if (changed.empty() && found->second->score == g.score && found->second->build == g.build) {
      ++same;
      continue;
    }
    std::snprintf(line, sizeof line, ": %.2f -> %.2f", found->second->score, g.score);
    std::cout << terminal_safe(g.name) << line;
    if (!changed.empty()) {
      std::cout << ", changed:";
      for (const auto& c : changed) std::cout << " " << c;
    }
    std::cout << "\n";
  }
  std::cout << "grade: a dry run, nothing written; " << same << " would stay as they are\n";
}

}  // namespace

// Takes a grade from the command line to the class page: read the set, leave out submissions whose
// stored result still holds, settle the isolation once, run the stream, then write the outputs
// from the gradebook. Everything that can be refused by reading alone is refused before the first
// run.
int grade_command(const args& a) {
  grade_options o;
  if (int status = parse_grade(a, &o)) return status;
  if (!o.merge.empty()) return merge_command(o);
  std::vector<set_case> cases;
  std::vector<std::string> names;
  std::string error;
  if (!load_set_cases(o.set, &cases, &error)) return setup_error("grade: " + error);
  names.reserve(cases.size());
  for (const auto& c : cases) names.push_back(c.name);
  std::vector<case_group> groups;
  if (!read_groups(o.set, names, &groups, &error)) return setup_error("grade: " + error);
  // Taken before the first run and compared with a second one after the last, so that no feedback
  // is written from a set that changed in between.
  fingerprint before = fingerprint_of(o.set);
  std::string fingerprint = cases_fingerprint(before, names);
  // Ties a stored result to what judged it: after a change to the set, its groups or the judging
  // options the key differs, and the submissions are graded again.
  std::string key =
      hex_digits(fnv1a(fingerprint + "\n" + groups_text(groups) + "\n" + options_text(o)));

  std::vector<submission> subs;
  if (!list_submissions(o.submissions, &subs, &error)) return setup_error("grade: " + error);
  gradebook book;
  if (int status = open_book(o.out, &book)) return status;
  std::vector<in_progress> todo;
  size_t unchanged = 0;
  for (const auto& s : subs) {
    // The shard follows from the name and not from the place in the list.
    if (!in_shard(s.name, o.shard, o.shards)) continue;
    in_progress p;
    p.sub = s;
    if (!content_hash(s, &p.hash, &error)) return setup_error("grade: " + error);
    std::string hash, its_key;
    // A stored result holds only if both the submission's content and the key are what they were.
    bool same = book.graded(s.name, &hash, &its_key) && hash == p.hash && its_key == key;
    bool chosen = o.regrade && (o.regrade_names.empty() || o.regrade_names.count(s.name) > 0);
    if (same && !chosen) {
      ++unchanged;
      continue;
    }
    todo.push_back(std::move(p));
  }
  // Names are checked against the whole list, not this shard's part, so the same --regrade can be
  // given to all shards.
  for (const auto& name : o.regrade_names) {
    if (std::none_of(subs.begin(), subs.end(),
                     [&](const submission& s) { return s.name == name; })) {
      return setup_error("grade: --regrade names " + name + ", which " + o.submissions +
                         " does not hold");
    }
  }

  end_on_signals();
  // The isolation and cgroups are settled once, by a probe of the shell;
  // each submission's build and runs are planned from that.
  run_options probe = o;
  probe.program = {"/bin/sh", "-c", "exit 0"};
  // The gradebook and the other submissions are to be hidden from the programs. The list is copied
  // back into o because grading plans builds and runs from o, not from the probe.
  probe.hidden.insert(probe.hidden.end(), {o.out, o.submissions});
  o.hidden = probe.hidden;
  run_setup setup;
  if (!prepare_runs(probe, o.set, size_t{1} << 20, &setup, &error)) return setup_error(error);
  say_run_notes(o, setup);
  // Stored before the first result, so that even an interrupted grade leaves a gradebook that says
  // what it was made with. A dry run leaves these values alone.
  if (!o.dry_run) {
    std::string memory = setup.plan.limits.memory_mb > 0
                             ? std::to_string(setup.plan.limits.memory_mb) + " MB"
                             : "none";
    char time_limit[96];
    std::snprintf(time_limit, sizeof time_limit, "%g s CPU, %g s wall", o.limits.cpu_seconds,
                  o.limits.wall());
    for (const auto& [k, v] : std::vector<std::pair<std::string, std::string>>{
             {"key", key},
             {"set", o.set},
             {"set_fingerprint", fingerprint},
             {"cases", std::to_string(cases.size())},
             {"groups", groups_text(groups)},
             {"run", o.run},
             {"started", local_time_now()},
             {"time_limit", time_limit},
             {"memory_limit", memory},
             {"isolation", setup.plan.boxed ? "sandbox" : "none"},
             {"limits", limits_name(setup.plan.cgroups.version)},
             {"scoring", o.scoring == group_scoring::all ? "all" : "share"}}) {
      if (!book.set_meta(k, v, &error)) return setup_error("grade: " + error);
    }
  }
  // The copies the builds work in: beside the scratch folder (which the box
  // hides), removed with it even when grade is killed, each under a name no
  // other user can guess.
  fs::path work = builds_folder(setup.scratch.path);
  // The umask trims the mode given to mkdir: under 077 the folder would be 0700, and a build with
  // another uid could not pass through it. chmod sets 0711 exactly. mkdir also fails on a path
  // that exists already, so a folder made by someone else is not used.
  if (mkdir(work.c_str(), 0711) != 0 || chmod(work.c_str(), 0711) != 0) {
    return setup_error("grade: cannot make a folder for the builds: " +
                       std::string(std::strerror(errno)));
  }
  // Removed however the grade ends (an error, an exception): the janitor
  // does it only after a SIGKILL.
  struct removed_at_end {
    fs::path path;
    ~removed_at_end() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } builds{work};
  // Declared after the setup, the gradebook and the folder's guard, so it is destroyed before
  // them, while what it refers to still exists.
  grading g(o, cases, groups, setup, work, &book, key);
  std::vector<graded_submission> graded;
  bool finished = g.run(&todo, &graded, &error);
  // Ends processes the programs left behind before the builds folder is removed.
  kill_descendants(getpid());
  // An empty error here means that a signal stopped the stream. interrupted holds its number, so
  // SIGINT, number 2, gives status 130.
  if (!finished) {
    if (!error.empty()) return setup_error(error);
    std::cerr << "\nmxcalc-cases: interrupted; what was graded is in the gradebook, and grade "
                 "goes on from there when run again\n";
    return 128 + interrupted;
  }
  if (!changed_files(before, fingerprint_of(o.set)).empty()) {
    return setup_error("grade: the set changed while it was graded (no grade is given)");
  }
  if (o.dry_run) {
    say_dry_run(book, graded);
    return finish_output();
  }
  if (int status = write_outputs(o.out, book)) return status;
  std::cout << "grade: " << graded.size() << " graded, " << unchanged << " unchanged; "
            << terminal_safe((fs::path(o.out) / "class.html").string()) << "\n";
  return finish_output();
}

}  // namespace mxcalc_cases
