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

#include "cases/case_set.h"
#include "cases/commands.h"
#include "cases/set_files.h"

namespace mxcalc_cases {

namespace fs = std::filesystem;

namespace {

// Closing before the test flushes the buffer, so a write that fails only then, as on a full disk,
// still gives false.
bool write_file(const fs::path& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
  f.close();
  return static_cast<bool>(f);
}

// Stops at the first file that fails, so the later ones are then not written.
bool write_references(const fs::path& base, const reference& r) {
  return write_file(base.string() + ".out", r.out) && write_file(base.string() + ".err", r.err) &&
         write_file(base.string() + ".status", std::to_string(r.status) + "\n");
}

// Empties dir of the cases made earlier (those with a .seed), refusing when
// it holds anything else: hand-written inputs are never removed.
int clear_made_cases(const fs::path& dir) {
  // Paths are gathered first and removed in a second pass, so a refusal leaves the folder
  // untouched, whatever order the entries come in.
  std::vector<fs::path> made;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(dir, error)) {
    const fs::path& p = entry.path();
    // For 001.in and 001.out alike the base is 001, and 001.seed beside them marks both as made. A
    // file whose stem has no such seed file stops the clearing.
    fs::path base = fs::path(p).replace_extension();
    if (!fs::exists(base.string() + ".seed")) {
      return setup_error("refusing to clear " + dir.string() + ": " + p.filename().string() +
                         " was not made by mxcalc-cases");
    }
    made.push_back(p);
  }
  for (const auto& p : made) fs::remove(p, error);
  return 0;
}

uint32_t clock_seed() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  // The remainder brings the clock's nanoseconds into the range that --seed accepts, so the seed
  // make prints can be given back to it.
  return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() %
                               seed_count);
}

}  // namespace

// Reads all the arguments before it touches the disk, so a bad option or count leaves DIR as it
// was.
int make_command(const args& a) {
  make_options options;
  bool force = false, seeded = false;
  std::vector<std::string> rest;
  for (size_t i = 0; i < a.size(); ++i) {
    const std::string& arg = a[i];
    long value = 0;
    // Tested before a[++i], which would otherwise run past the end when an option comes last.
    bool has_value = i + 1 < a.size();
    if (arg == "--force") {
      force = true;
    } else if (arg == "--seed" && has_value && parse_count(a[++i], 0, seed_count - 1, &value)) {
      options.seed = static_cast<uint32_t>(value);
      seeded = true;
    } else if (arg == "--invalid" && has_value && parse_count(a[++i], 0, 100, &value)) {
      options.invalid_percent = static_cast<int>(value);
    } else if (arg == "--no-result" && has_value && parse_count(a[++i], 0, 100, &value)) {
      options.no_result_percent = static_cast<int>(value);
    } else if (!arg.empty() && arg[0] == '-') {
      // A value that did not parse has already moved i on, so a[i] is that value and is named too:
      // "--invalid 200" is shown whole. For an unknown option, or one without a value, a[i] is
      // still arg and is shown once.
      return setup_error("make: bad option or value: " + arg +
                         (i < a.size() && a[i] != arg ? " " + a[i] : ""));
    } else {
      rest.push_back(arg);
    }
  }
  long count = 0;
  if (rest.size() != 2 || !parse_count(rest[1], 1, 999999, &count)) {
    return setup_error(
        "usage: mxcalc-cases make [--seed S] [--invalid PERCENT] [--no-result PERCENT] [--force] "
        "DIR N");
  }
  options.count = static_cast<int>(count);
  // A flag, not the seed's value, decides this, because 0 is a seed a user may ask for.
  if (!seeded) options.seed = clock_seed();
  fs::path dir = rest[0];
  std::error_code error;
  fs::create_directories(dir, error);
  // create_directories also returns false for a folder that already exists, so its result is not
  // used and the path itself is checked.
  if (!fs::is_directory(dir)) return setup_error("cannot make the directory " + dir.string());
  if (!fs::is_empty(dir, error)) {
    if (!force)
      return setup_error(dir.string() + " is not empty (--force replaces the cases made there)");
    // Zero means the folder was cleared; any other status is passed on, with the message already
    // given.
    if (int status = clear_made_cases(dir)) return status;
  }
  std::vector<made_case> cases = make_cases(options);
  for (size_t i = 0; i < cases.size(); ++i) {
    const made_case& c = cases[i];
    fs::path base = dir / case_name(static_cast<int>(i + 1), options.count);
    // The line is the seed alone, or the seed, a space and the breakage. The file it goes into is
    // also what clear_made_cases looks for on a later --force.
    std::string seed_line =
        std::to_string(c.seed) + (c.broken.empty() ? "" : " " + c.broken) + "\n";
    if (!write_file(base.string() + ".in", c.input) || !write_references(base, c.expected) ||
        !write_file(base.string() + ".seed", seed_line)) {
      return setup_error("cannot write " + base.string() + ": " + std::strerror(errno));
    }
  }
  std::cout << "mxcalc-cases: wrote " << cases.size() << " cases into " << dir.string() << " (seed "
            << options.seed << ")\n";
  // Flushing here lets output that cannot be written, such as to a full disk, end in status 2.
  return std::cout.flush() ? 0 : 2;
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
  if (rest.size() != 1) return setup_error("usage: mxcalc-cases answer [--force] DIR");
  std::vector<std::string> names;
  if (int status = list_cases(rest[0], &names)) return status;
  int written = 0;
  for (const std::string& name : names) {
    fs::path base = fs::path(rest[0]) / name;
    // Without --force, references that are there stay as they are and only cases lacking them are
    // solved.
    if (!force && has_references(base)) continue;
    std::ifstream in(base.string() + ".in", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!write_references(base, solve_text(text.str()))) {
      return setup_error("cannot write the references of " + base.string());
    }
    // Counts the cases solved, not those found: of 5 cases with 3 already answered, the message
    // says 2.
    ++written;
  }
  std::cout << "mxcalc-cases: wrote the references of " << written << " cases\n";
  return std::cout.flush() ? 0 : 2;
}

int show_command(const args& a) {
  long seed = 0;
  // The upper bound is seed_count - 1, since seeds start at 0.
  if (a.size() != 1 || !parse_count(a[0], 0, seed_count - 1, &seed)) {
    return setup_error("usage: mxcalc-cases show SEED (0 to 999999999)");
  }
  // Nothing but the instance goes to standard output, so it can be redirected into an input file.
  std::cout << instance_at(static_cast<uint32_t>(seed));
  return std::cout.flush() ? 0 : 2;
}

}  // namespace mxcalc_cases
