// make, answer and show: sets of cases on disk.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "cases/cli/commands.h"
#include "cases/os/system_calls.h"
#include "cases/set/case_files.h"
#include "cases/set/case_set.h"
#include "cases/set/extension.h"
#include "cases/set/groups.h"
#include "cases/set/set_files.h"
#include "cases/set/set_writer.h"

namespace mxcalc_cases {

namespace fs = std::filesystem;

namespace {

// Whether every file of dir was made by mxcalc-cases (named in its manifest,
// or a case with a .seed, as sets were made before the manifest); returns 0,
// or 2 naming a file that was not: hand-written inputs are never removed.
int only_made_files(const fs::path& dir) {
  // A file passes in one of three ways: it is the manifest, the manifest names it, or the last of
  // the case_files of its base name exists. For 007.out the base is 007, so its sibling files
  // decide; notes.txt has no such sibling and must be in the manifest. The search stops at the
  // first file that fails, and only that one is named.
  std::vector<std::string> recorded = read_manifest(dir);
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    std::string name = entry.path().filename().string();
    fs::path base = fs::path(entry.path()).replace_extension();
    bool made = name == manifest_name ||
                std::find(recorded.begin(), recorded.end(), name) != recorded.end() ||
                fs::exists(case_files(base).back(), error);
    if (!made) {
      return setup_error("refusing to replace " + dir.string() + ": " + name +
                         " was not made by mxcalc-cases");
    }
  }
  return 0;
}

// Writes every case into dir, its groups and its manifest; false with errno.
bool write_set(const fs::path& dir, const std::vector<made_case>& cases, int count,
               std::string* failed_at) {
  // names runs parallel to cases, numbered from 1; written collects the files that go into the
  // manifest. failed_at is set before each later step, so on false it already holds the path being
  // written.
  std::vector<std::string> names, written;
  for (size_t i = 0; i < cases.size(); ++i)
    names.push_back(case_name(static_cast<int>(i + 1), count));
  if (!write_cases(dir, cases, names, &written, failed_at)) return false;
  std::vector<bool> broken;
  broken.reserve(cases.size());
  // One flag for each case, in case order: true where the case was made invalid by a named
  // breakage. The groups are worked out from these flags alone.
  for (const auto& c : cases) broken.push_back(!c.broken.empty());
  *failed_at = (dir / groups_name).string();
  if (!write_file(dir / groups_name, groups_text(made_groups(broken)))) return false;
  // The groups file must be recorded too: it is no case file, so without its manifest entry
  // only_made_files would refuse to replace the set later.
  written.push_back(groups_name);
  *failed_at = (dir / manifest_name).string();
  return add_to_manifest(dir, written);
}

// The remainder keeps the seed within 0 to seed_count - 1, the same range that --seed accepts, so
// a seed taken from the clock can be given again by hand.
uint32_t clock_seed() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() %
                               seed_count);
}

}  // namespace

// Works in the order parse, check the target, build the set in memory, write it to a fresh folder,
// swap. Nothing in dir is touched before the swap.
int make_command(const args& a) {
  make_options options;
  bool force = false, seeded = false, catch_all = false;
  std::vector<std::string> rest;
  for (size_t i = 0; i < a.size(); ++i) {
    const std::string& arg = a[i];
    long value = 0;
    // Tested before each a[++i], so an option that comes last never reads past the end.
    bool has_value = i + 1 < a.size();
    if (arg == "--force") {
      force = true;
    } else if (arg == "--catch-all") {
      catch_all = true;
    } else if (arg == "--seed" && has_value && parse_count(a[++i], 0, seed_count - 1, &value)) {
      options.seed = static_cast<uint32_t>(value);
      seeded = true;
    } else if (arg == "--invalid" && has_value && parse_count(a[++i], 0, 100, &value)) {
      options.invalid_percent = static_cast<int>(value);
    } else if (arg == "--no-result" && has_value && parse_count(a[++i], 0, 100, &value)) {
      options.no_result_percent = static_cast<int>(value);
    } else if (!arg.empty() && arg[0] == '-') {
      // An option whose value was refused has already moved i on to that value, so both are shown:
      // "--seed x" gives "bad option or value: --seed x". An unknown option, or one with no value
      // after it, leaves i in place and is shown alone.
      return setup_error("make: bad option or value: " + arg +
                         (i < a.size() && a[i] != arg ? " " + a[i] : ""));
    } else {
      rest.push_back(arg);
    }
  }
  long count = 0;
  // N is at least 1, which the use of cases.back() below relies on.
  if (rest.size() != 2 || !parse_count(rest[1], 1, 999999, &count)) {
    return setup_error(make_usage);
  }
  options.count = static_cast<int>(count);
  if (!seeded) options.seed = clock_seed();
  fs::path dir = rest[0];
  std::error_code error;
  if (fs::exists(dir, error) && !fs::is_directory(dir, error)) {
    return setup_error(dir.string() + " is not a directory");
  }
  // An empty folder is accepted without --force, as there is nothing in it to lose.
  if (fs::exists(dir, error) && !fs::is_empty(dir, error)) {
    if (!force)
      return setup_error(dir.string() + " is not empty (--force replaces the cases made there)");
    // --force alone is not enough: one file that the tool did not make stops the command with the
    // status returned here.
    if (int status = only_made_files(dir)) return status;
  }
  // The new set is made beside the old and takes its place only whole, so a
  // failure (a full disk) leaves the old set as it was.
  fs::path fresh = folder_beside(dir);
  if (fresh.empty()) return setup_error("cannot make a folder beside " + dir.string());
  std::vector<made_case> cases = make_cases(options);
  extension more;
  if (catch_all) {
    std::vector<std::string> inputs;
    std::vector<reference> expected;
    for (const auto& c : cases) {
      inputs.push_back(c.input);
      expected.push_back(c.expected);
    }
    // The search starts one seed after the last case made, and looks only for the mistakes that
    // the cases so far let through. Its finds go at the end, so the cases made first keep their
    // numbers.
    more = catching_cases(cases.back().seed + 1, not_caught(inputs, expected), catch_all_most);
    cases.insert(cases.end(), more.cases.begin(), more.cases.end());
  }
  std::string failed_at;
  // The order matters: put_in_place runs only once write_set has succeeded, so a half-written
  // folder never replaces the old set.
  if (!write_set(fresh, cases, static_cast<int>(cases.size()), &failed_at) ||
      !put_in_place(fresh, dir)) {
    // The reason is taken before remove_all, whose own system calls may change errno.
    std::string reason = std::strerror(errno);
    fs::remove_all(fresh, error);
    return setup_error("cannot write " + (failed_at.empty() ? dir.string() : failed_at) + ": " +
                       reason + " (" + dir.string() + " is as it was)");
  }
  // The seed is printed even when it came from the clock, so the set can be made again with --seed
  // and the same options. With N 20 and 3 cases added, the line says 23 cases, then 20 made and 3
  // added.
  std::cout << "mxcalc-cases: wrote " << cases.size() << " cases into " << dir.string() << " (seed "
            << options.seed << ")";
  if (catch_all) {
    std::cout << ": " << options.count << " made, " << more.cases.size()
              << " added to catch the typical mistakes";
    if (!more.left.empty()) std::cout << "; not caught still: " << mistake_names(more.left);
  }
  std::cout << "\n";
  return finish_output();
}

int answer_command(const args& a) {
  bool force = false;
  std::vector<std::string> rest;
  for (const std::string& arg : a) {
    if (arg == "--force")
      force = true;
    else if (!arg.empty() && arg[0] == '-')
      return setup_error("answer: bad option: " + arg);
    else
      rest.push_back(arg);
  }
  if (rest.size() != 1) return setup_error(answer_usage);
  std::vector<std::string> names;
  if (std::string why; !list_cases(rest[0], &names, &why)) return setup_error(why);
  // Every input is read before any reference is written.
  std::vector<std::pair<fs::path, std::string>> inputs;
  for (const std::string& name : names) {
    fs::path base = fs::path(rest[0]) / name;
    // Cases that have their references are skipped, so a second run fills in only what is new;
    // --force solves them all again.
    if (!force && has_references(base)) continue;
    std::string path = input_file(base).string(), text, error;
    if (!read_set_file(path, &text, &error)) return setup_error("answer: " + error);
    inputs.emplace_back(base, std::move(text));
  }
  std::vector<std::string> written;
  for (const auto& [base, text] : inputs) {
    if (!write_references(base, solve_text(text), &written)) {
      return setup_error("cannot write the references of " + base.string() + ": " +
                         std::strerror(errno));
    }
  }
  // Recording the references lets a later make --force recognise them as files it may replace.
  if (!add_to_manifest(rest[0], written)) {
    return setup_error("cannot write " + (fs::path(rest[0]) / manifest_name).string());
  }
  // Counts the cases answered in this run, not those in the folder: 0 when every case already had
  // its references.
  std::cout << "mxcalc-cases: wrote the references of " << inputs.size() << " cases\n";
  return finish_output();
}

// main.cc uses these strings as well. A const at namespace scope is private to its file unless
// declared extern first, so they depend on their declaration in commands.h.
const char* const make_usage =
    "usage: mxcalc-cases make [--seed S] [--invalid PERCENT] [--no-result PERCENT] [--catch-all] "
    "[--force] DIR N";
const char* const answer_usage = "usage: mxcalc-cases answer [--force] DIR";
const char* const show_usage =
    "usage: mxcalc-cases show SEED [KIND] (SEED 0 to 999999999; KIND a breakage or a variation, as "
    "NNN.seed "
    "names it)";

int show_command(const args& a) {
  long seed = 0;
  // The emptiness test must come before a[0] is read.
  if (a.empty() || a.size() > 2 || !parse_count(a[0], 0, seed_count - 1, &seed)) {
    return setup_error(show_usage);
  }
  std::string instance = instance_at(static_cast<uint32_t>(seed));
  if (a.size() == 2) {
    const rewrite* how = rewrite_named(a[1]);
    // An unknown KIND is answered with the names from all three lists, joined by commas; the
    // separator is left out only while kinds is still empty.
    if (how == nullptr) {
      std::string kinds;
      for (const auto* list : {&breakages(), &more_breakages(), &variations()}) {
        for (const rewrite& r : *list) kinds += std::string(kinds.empty() ? "" : ", ") + r.name;
      }
      return setup_error("show: no kind " + a[1] + "; the kinds: " + kinds);
    }
    instance = how->apply(instance);
  }
  // Written with no added newline or message, so that the output can be redirected into a file as
  // an input.
  std::cout << instance;
  return finish_output();
}

}  // namespace mxcalc_cases
