#include "cases/set/case_set.h"

#include "generator/instance_of_seed.h"

namespace mxcalc_cases {

std::string instance_at(uint32_t seed) {
  return mxcalc::instance_of_seed(seed);
}

namespace {

// The instance's lines: definitions, the empty line, the expression.
size_t first_line_end(std::string_view text) {
  return text.find('\n');
}

std::string junk_after_a_definition(std::string_view text) {
  std::string s(text);
  s.insert(first_line_end(s), " x");
  return s;
}

std::string rows_of_unequal_length(std::string_view text) {
  std::string s(text);
  s.insert(s.find('[') + 1, "1; ");
  return s;
}

std::string operator_at_the_end(std::string_view text) {
  std::string s(text);
  s.insert(s.size() - 1, "+");
  return s;
}

std::string two_names_without_operator(std::string_view text) {
  std::string s(text);
  size_t expression = s.find("\n\n") + 2;
  s.insert(expression, 1, s[expression]);
  return s;
}

std::string carriage_returns(std::string_view text) {
  std::string s;
  for (char c : text) {
    if (c == '\n') s += '\r';
    s += c;
  }
  return s;
}

std::string no_empty_line(std::string_view text) {
  std::string s(text);
  s.erase(s.find("\n\n"), 1);
  return s;
}

std::string a_lower_case_name(std::string_view text) {
  std::string s(text);
  size_t expression = s.find("\n\n") + 2;
  s[expression] = static_cast<char>(s[expression] - 'A' + 'a');
  return s;
}

std::string a_sign_without_a_digit(std::string_view text) {
  std::string s(text);
  s.insert(s.find('[') + 1, "- ");
  return s;
}

// Walks the seeds in order, one instance at a time.
struct seed_walk {
  uint32_t next;
  uint32_t take() {
    uint32_t seed = next;
    next = (next + 1) % seed_count;
    return seed;
  }
};

enum class wanted { any, result, no_result, broken };

// Which kind each case is: the broken and the no-result cases spread evenly
// through the set, so that a prefix of it is a fair sample too.
std::vector<wanted> plan(const make_options& options) {
  const int n = options.count;
  const int broken = n * options.invalid_percent / 100;
  const int valid = n - broken;
  const int no_result =
      options.no_result_percent < 0 ? -1 : valid * options.no_result_percent / 100;
  std::vector<wanted> kinds;
  int b = 0, v = 0, nr = 0;
  for (int i = 0; i < n; ++i) {
    // Case i is broken when the even spread of `broken` over n reaches it.
    if (static_cast<int64_t>(i + 1) * broken / n > b) {
      ++b;
      kinds.push_back(wanted::broken);
      continue;
    }
    ++v;
    if (no_result < 0) {
      kinds.push_back(wanted::any);
    } else if (static_cast<int64_t>(v) * no_result / valid > nr) {
      ++nr;
      kinds.push_back(wanted::no_result);
    } else {
      kinds.push_back(wanted::result);
    }
  }
  return kinds;
}

// Takes seeds until one gives an instance of the kind wanted.
made_case next_case(seed_walk& walk, wanted kind, int broken_so_far) {
  for (;;) {
    made_case c;
    c.seed = walk.take();
    c.input = instance_at(c.seed);
    c.expected = solve_text(c.input);
    bool has_result = c.expected.status == 0;
    if (kind == wanted::result && !has_result) continue;
    if (kind == wanted::no_result && has_result) continue;
    if (kind == wanted::broken) {
      if (!has_result) continue;  // so that the breakage is the only fault
      const breakage& how = breakages()[(c.seed + broken_so_far) % breakages().size()];
      c.broken = how.name;
      c.input = how.apply(c.input);
      c.expected = solve_text(c.input);
      if (c.expected.status != 100) continue;
    }
    return c;
  }
}

}  // namespace

const std::vector<breakage>& breakages() {
  static const std::vector<breakage> all = {
      {"junk-after-a-definition", junk_after_a_definition},
      {"rows-of-unequal-length", rows_of_unequal_length},
      {"operator-at-the-end", operator_at_the_end},
      {"two-names-without-operator", two_names_without_operator},
      {"carriage-returns", carriage_returns},
      {"no-empty-line", no_empty_line},
      {"a-lower-case-name", a_lower_case_name},
      {"a-sign-without-a-digit", a_sign_without_a_digit},
  };
  return all;
}

std::vector<made_case> make_cases(const make_options& options) {
  seed_walk walk{options.seed % seed_count};
  std::vector<made_case> cases;
  int broken = 0;
  for (wanted kind : plan(options)) {
    cases.push_back(next_case(walk, kind, broken));
    broken += kind == wanted::broken;
  }
  return cases;
}

std::string case_name(int number, int count) {
  size_t width = std::max<size_t>(3, std::to_string(count).size());
  std::string digits = std::to_string(number);
  return std::string(width - std::min(width, digits.size()), '0') + digits;
}

}  // namespace mxcalc_cases
