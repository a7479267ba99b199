// shrink: the smallest instance on which a program still fails as it did.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <set>

#include "cases/box/process_tree.h"
#include "cases/box/run_setup.h"
#include "cases/check/verdict.h"
#include "cases/cli/check_options.h"
#include "cases/cli/commands.h"
#include "cases/cli/signals.h"
#include "cases/set/case_set.h"
#include "cases/set/set_files.h"
#include "cases/shrink/instance_model.h"
#include "cases/text/escaping.h"
#include "cases/text/shell_words.h"

namespace mxcalc_cases {

namespace fs = std::filesystem;

namespace {

const char* const shrink_usage =
    "usage: mxcalc-cases shrink [--max-runs N] [-o FILE] [--time-limit SECONDS]\n"
    "                           [--wall-limit SECONDS] [--memory-limit MB] [--output-limit MB]\n"
    "                           [--process-limit N] [--isolation auto|on|off]\n"
    "                           [--cgroup auto|off|DIR]\n"
    "                           CASE -- PROGRAM [ARG...]";

// What a failure must keep to count as the same: its verdict, and the signal,
// the pair of statuses or the limit it names.
std::string signature(const verdict& v) {
  if (v.name == "crashed" || v.name == "wrong-status") return v.name + ": " + v.message;
  if (v.name == "timed-out") return v.name + ": " + v.message.substr(0, v.message.find(' '));
  return v.name;
}

std::string size_text(size_t bytes) {
  char text[32];
  if (bytes < 10000) {
    std::snprintf(text, sizeof text, "%zu bytes", bytes);
  } else {
    std::snprintf(text, sizeof text, "%.1f KB", static_cast<double>(bytes) / 1024);
  }
  return text;
}

struct shrinker {
  const run_plan& plan;
  const std::string& shown_program;
  size_t max_runs;
  std::string goal;    // the signature to keep
  bool valid = false;  // whether the reference has a result
  size_t runs = 0;
  verdict last;      // of the last failing candidate
  std::string best;  // the smallest failing text so far

  // Whether the program fails on text as it did at first.
  // Runs the program once on text and judges the run against ref; false
  // when text cannot be written.
  bool run(const std::string& text, const reference& ref, verdict* v) {
    std::string path = plan.scratch + "/candidate.in";
    if (!write_file(path, text)) return false;
    ++runs;
    run_jobs(
        plan, {path}, 1,
        [&](size_t, const run_outcome& outcome) {
          *v = judge(outcome, {ref.status, ref.out, ref.err}, plan.limits, shown_program);
        },
        &interrupted);
    return true;
  }

  bool fails(const std::string& text) {
    if (interrupted || runs >= max_runs) return false;
    reference ref = solve_text(text);
    if ((ref.status == 0) != valid) return false;
    verdict v;
    if (!run(text, ref, &v) || v.passed() || signature(v) != goal) return false;
    last = v;
    if (best.empty() || text.size() <= best.size()) best = text;
    return true;
  }

  // Removes items while the text built without them still fails: halves
  // first, then ever smaller chunks, down to single items, to a fixed point.
  template <typename T, typename Build>
  void reduce(std::vector<T>& items, size_t keep, Build build) {
    size_t chunks = 2;
    while (items.size() > keep && runs < max_runs && !interrupted) {
      size_t size = (items.size() + chunks - 1) / chunks;
      bool removed = false;
      for (size_t start = 0; start < items.size() && !removed; start += size) {
        std::vector<T> rest(items.begin(), items.begin() + static_cast<long>(start));
        rest.insert(rest.end(),
                    items.begin() + static_cast<long>(std::min(start + size, items.size())),
                    items.end());
        if (rest.size() >= keep && fails(build(rest))) {
          items = std::move(rest);
          chunks = std::max<size_t>(chunks - 1, 2);
          removed = true;
        }
      }
      if (removed) continue;
      if (size == 1) break;
      chunks = std::min(chunks * 2, items.size());
    }
  }
};

// Prints one line for a pass: its name, the size before and after, its runs.
struct pass_log {
  shrinker& s;
  const char* name;
  size_t before, runs_before;
  pass_log(shrinker& sh, const char* n)
      : s(sh), name(n), before(sh.best.size()), runs_before(sh.runs) {}
  ~pass_log() {
    std::cerr << "mxcalc-cases: " << name << ": " << size_text(before) << " -> "
              << size_text(s.best.size()) << ", " << s.runs - runs_before << " runs\n";
  }
};

// The definitions the expression can use: the first of each name it names.
std::vector<plain_definition> used_definitions(const plain_instance& p) {
  std::set<char> named, seen;
  for (const auto& t : p.terms) named.insert(t.factors.begin(), t.factors.end());
  std::vector<plain_definition> kept;
  for (const auto& d : p.definitions) {
    if (named.count(d.name) && seen.insert(d.name).second) kept.push_back(d);
  }
  return kept;
}

void drop_definitions(shrinker& s, plain_instance& p) {
  pass_log log(s, "unused definitions");
  plain_instance tried = p;
  tried.definitions = used_definitions(p);
  if (tried.definitions.size() < p.definitions.size() && s.fails(render_plain(tried))) {
    p = tried;
    return;
  }
  s.reduce(p.definitions, 0, [&](const std::vector<plain_definition>& defs) {
    plain_instance q = p;
    q.definitions = defs;
    return render_plain(q);
  });
}

void drop_terms_and_factors(shrinker& s, plain_instance& p) {
  pass_log log(s, "terms and factors");
  s.reduce(p.terms, 1, [&](const std::vector<plain_term>& terms) {
    plain_instance q = p;
    q.terms = terms;
    return render_plain(q);
  });
  for (size_t t = 0; t < p.terms.size(); ++t) {
    s.reduce(p.terms[t].factors, 1, [&](const std::vector<char>& factors) {
      plain_instance q = p;
      q.terms[t].factors = factors;
      return render_plain(q);
    });
  }
}

// p without the given indices of every dimension of one class.
plain_instance without_indices(const plain_instance& p, const std::vector<dimension>& dims,
                               const std::set<size_t>& drop) {
  plain_instance q = p;
  for (const auto& [def, side] : dims) {
    auto& rows = q.definitions[def].rows;
    if (side == 0) {
      std::vector<std::vector<std::string>> kept;
      for (size_t r = 0; r < rows.size(); ++r) {
        if (!drop.count(r)) kept.push_back(rows[r]);
      }
      rows = kept;
    } else {
      for (auto& row : rows) {
        std::vector<std::string> kept;
        for (size_t c = 0; c < row.size(); ++c) {
          if (!drop.count(c)) kept.push_back(row[c]);
        }
        row = kept;
      }
    }
  }
  return q;
}

size_t dimension_size(const plain_instance& p, const dimension& d) {
  const auto& rows = p.definitions[d.first].rows;
  if (d.second == 0) return rows.size();
  return rows.empty() ? 0 : rows[0].size();
}

void drop_rows_and_columns(shrinker& s, plain_instance& p) {
  pass_log log(s, "rows and columns");
  for (bool changed = true; changed && s.runs < s.max_runs && !interrupted;) {
    changed = false;
    for (const auto& dims : dimension_classes(p)) {
      size_t size = dimension_size(p, dims.front());
      std::vector<size_t> indices(size);
      for (size_t i = 0; i < size; ++i) indices[i] = i;
      std::vector<size_t> kept = indices;
      s.reduce(kept, 1, [&](const std::vector<size_t>& rest) {
        std::set<size_t> drop(indices.begin(), indices.end());
        for (size_t i : rest) drop.erase(i);
        return render_plain(without_indices(p, dims, drop));
      });
      if (kept.size() < size) {
        std::set<size_t> drop(indices.begin(), indices.end());
        for (size_t i : kept) drop.erase(i);
        p = without_indices(p, dims, drop);
        changed = true;
        break;  // the classes are those of the new instance
      }
    }
  }
}

void simplify_values(shrinker& s, plain_instance& p) {
  pass_log log(s, "values");
  for (size_t d = 0; d < p.definitions.size(); ++d) {
    // The places of the values that are not 0 yet.
    std::vector<std::pair<size_t, size_t>> places;
    for (size_t r = 0; r < p.definitions[d].rows.size(); ++r) {
      for (size_t c = 0; c < p.definitions[d].rows[r].size(); ++c) {
        if (p.definitions[d].rows[r][c] != "0") places.emplace_back(r, c);
      }
    }
    // Reducing the places left as they are, by setting the others to 0.
    auto with_zeros = [&](const std::vector<std::pair<size_t, size_t>>& left) {
      plain_instance q = p;
      std::set<std::pair<size_t, size_t>> keep(left.begin(), left.end());
      for (const auto& place : places) {
        if (!keep.count(place)) q.definitions[d].rows[place.first][place.second] = "0";
      }
      return q;
    };
    std::vector<std::pair<size_t, size_t>> left = places;
    s.reduce(left, 0, [&](const std::vector<std::pair<size_t, size_t>>& l) {
      return render_plain(with_zeros(l));
    });
    p = with_zeros(left);
    for (const auto& [r, c] : left) {
      std::string& value = p.definitions[d].rows[r][c];
      for (const char* simple : {"1", "-1"}) {
        plain_instance q = p;
        q.definitions[d].rows[r][c] = simple;
        if (value != simple && s.fails(render_plain(q))) {
          value = simple;
          break;
        }
      }
      // Shorter: one digit less at a time.
      while (value.size() > 1 && value != "-1") {
        plain_instance q = p;
        std::string shorter = value.substr(0, value.size() - 1);
        if (shorter == "-" || shorter == "+") break;
        q.definitions[d].rows[r][c] = shorter;
        if (!s.fails(render_plain(q))) break;
        value = shorter;
      }
    }
  }
}

// For text outside the plain shape: lines, then characters.
std::string shrink_text(shrinker& s, std::string text) {
  {
    pass_log log(s, "lines");
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
      size_t end = std::min(text.find('\n', at), text.size() - 1);
      lines.push_back(text.substr(at, end - at + 1));
      at = end + 1;
    }
    auto join = [](const std::vector<std::string>& parts) {
      std::string all;
      for (const auto& part : parts) all += part;
      return all;
    };
    s.reduce(lines, 1, join);
    text = join(lines);
  }
  pass_log log(s, "characters");
  std::vector<char> chars(text.begin(), text.end());
  s.reduce(chars, 1, [](const std::vector<char>& c) { return std::string(c.begin(), c.end()); });
  return std::string(chars.begin(), chars.end());
}

// Takes shrink's own options out of a; the rest are check's.
int parse_shrink(args a, check_options* o, size_t* max_runs, std::string* out_file) {
  args rest;
  size_t i = 0;
  for (; i < a.size() && a[i] != "--"; ++i) {
    long n = 0;
    if (a[i] == "--max-runs" && i + 1 < a.size() && parse_count(a[i + 1], 1, 1000000, &n)) {
      *max_runs = static_cast<size_t>(n);
      ++i;
    } else if (a[i] == "-o" && i + 1 < a.size() && a[i + 1] != "--") {
      *out_file = a[++i];
    } else if (a[i] == "-j" || a[i] == "--report" || a[i] == "--cases" || a[i] == "--failed-from" ||
               a[i] == "-q" || a[i] == "-v" || a[i] == "--color") {
      return setup_error("shrink: bad option: " + a[i] + "\n" + shrink_usage);
    } else {
      rest.push_back(a[i]);
    }
  }
  rest.insert(rest.end(), a.begin() + static_cast<long>(i), a.end());
  o->command = "shrink";
  if (int status = parse_check(rest, o)) return status;
  return 0;
}

}  // namespace

int shrink_command(const args& a) {
  check_options o;
  size_t max_runs = 500;
  std::string out_file;
  if (int status = parse_shrink(a, &o, &max_runs, &out_file)) return status;
  std::string text, error;
  bool missing = false;
  if (!read_set_file(o.dir, &text, &error, &missing)) {
    return setup_error("shrink: " + (missing ? "no such case: " + o.dir : error));
  }
  end_on_signals();
  reference first = solve_text(text);
  size_t output_bytes =
      o.output_mb > 0 ? static_cast<size_t>(o.output_mb) << 20
                      : std::max({size_t{16} << 20, 2 * first.out.size(), 2 * first.err.size()});
  run_setup setup;
  // The box hides the case and its references, not its folder: a program's
  // helpers may sit beside them.
  std::string base = o.dir.size() > 3 && o.dir.compare(o.dir.size() - 3, 3, ".in") == 0
                         ? o.dir.substr(0, o.dir.size() - 3)
                         : o.dir;
  o.hidden = {o.dir, base + ".out", base + ".err", base + ".status", base + ".seed"};
  if (!out_file.empty()) o.hidden.push_back(out_file);
  if (std::string error; !prepare_runs(o, "", output_bytes, &setup, &error)) {
    return setup_error(error);
  }
  say_run_notes(o, setup);

  shrinker s{setup.plan, o.program[0], max_runs, "", false, 0, {}, ""};
  s.valid = first.status == 0;
  // The goal is whatever the first run gives; a pass is no failure to keep.
  {
    verdict v;
    if (!s.run(text, first, &v))
      return setup_error("shrink: cannot write into " + setup.plan.scratch);
    if (v.passed())
      return setup_error("shrink: " + o.program[0] + " passes " + o.dir + ": nothing to shrink");
    s.goal = signature(v);
    s.last = v;
    s.best = text;
    std::cerr << "mxcalc-cases: " << terminal_safe(o.dir) << ": " << v.name << ": "
              << terminal_safe(v.message) << "\n";
  }
  plain_instance p;
  if (parse_plain(text, &p) && s.fails(render_plain(p))) {
    drop_definitions(s, p);
    drop_terms_and_factors(s, p);
    drop_definitions(s, p);
    drop_rows_and_columns(s, p);
    simplify_values(s, p);
  } else {
    shrink_text(s, text);
  }
  kill_descendants(getpid());
  if (interrupted) {
    std::cerr << "mxcalc-cases: interrupted; the running program was ended\n";
    return 128 + interrupted;
  }
  if (s.runs >= max_runs) {
    std::cerr << "mxcalc-cases: stopped at --max-runs " << max_runs << "\n";
  }
  std::cerr << "mxcalc-cases: " << size_text(text.size()) << " -> " << size_text(s.best.size())
            << " in " << s.runs << " runs: " << s.last.name << ": " << terminal_safe(s.last.message)
            << "\n";
  if (!out_file.empty()) {
    if (!write_file(out_file, s.best)) return setup_error("shrink: cannot write " + out_file);
    std::cerr << "mxcalc-cases: rerun: " << terminal_safe(reproduce_line(o.program, out_file))
              << "\n";
    return 0;
  }
  std::cerr << "mxcalc-cases: rerun: " << terminal_safe(reproduce_line(o.program, "SMALL.in"))
            << " (with the instance below saved as SMALL.in, or -o FILE)\n";
  std::cout << s.best << std::flush;
  return std::cout ? 0 : 128 + SIGPIPE;
}

}  // namespace mxcalc_cases
