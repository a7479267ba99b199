/*
 * Makes case sets out of seeds and holds the rewrites that change an instance's text. make_cases
 * first has plan fix the kind of each case, then lets next_case draw seeds from one shared walk
 * until an instance of that kind turns up. The rewrites are plain text edits that lean on the
 * generator's layout: a definition per line, an empty line, then the expression. A case's expected
 * outcome comes from solving its final text, after any rewrite. No state outlives a call but the
 * constant lists, so equal options give equal sets.
 */
#include "cases/set/case_set.h"

#include <cctype>
#include <string>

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
  // A first row of one value: "[4 5; 6 7]" becomes "[1; 4 5; 6 7]". In a matrix of one column the
  // new row fits and the text stays valid, which is why next_case solves again after a rewrite.
  s.insert(s.find('[') + 1, "1; ");
  return s;
}

std::string operator_at_the_end(std::string_view text) {
  std::string s(text);
  // Goes in before the last character, which has to be the final newline: "A*B" ends as "A*B+".
  s.insert(s.size() - 1, "+");
  return s;
}

std::string two_names_without_operator(std::string_view text) {
  std::string s(text);
  size_t expression = s.find("\n\n") + 2;
  // Doubles the expression's first character, "A+B" to "AA+B", so the expression must begin with a
  // name.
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
  // Holds only for a capital letter at this place, as the expression's first name is.
  s[expression] = static_cast<char>(s[expression] - 'A' + 'a');
  return s;
}

std::string a_sign_without_a_digit(std::string_view text) {
  std::string s(text);
  // The blank parts the sign from the digits: "[4 5]" becomes "[- 4 5]", where "[-4 5]" would be
  // valid.
  s.insert(s.find('[') + 1, "- ");
  return s;
}

// The definitions' end: the empty line's newline.
size_t definitions_end(std::string_view text) {
  // In "A=[1]\n\nA\n" this is 6: the definitions with their newlines lie before it, the empty
  // line's newline is at it and the expression starts one further on. Text inserted here becomes a
  // new last definition, or fills the empty line.
  return text.find("\n\n") + 1;
}

bool is_digit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// text with each value before end (its sign and digits) as f gives it.
std::string with_values(std::string_view text, size_t end,
                        std::string (*f)(std::string_view number)) {
  std::string s;
  for (size_t i = 0; i < text.size();) {
    // A sign belongs to the value only with a digit right after it. Everything from end on is
    // copied as it is, so the expression's operators are never taken for signs.
    bool sign = (text[i] == '-' || text[i] == '+') && i + 1 < end && is_digit(text[i + 1]);
    if (i < end && (sign || is_digit(text[i]))) {
      size_t j = i + (sign ? 1 : 0);
      while (j < end && is_digit(text[j])) ++j;
      s += f(text.substr(i, j - i));
      i = j;
    } else {
      s += text[i++];
    }
  }
  return s;
}

std::string with_values(std::string_view text, std::string (*f)(std::string_view number)) {
  return with_values(text, definitions_end(text), f);
}

// A '+' before the first value without a sign.
std::string a_plus_sign(std::string_view text) {
  std::string s(text);
  for (size_t i = 1; i < definitions_end(s); ++i) {
    // Finds the first digit of a number that has no minus: "[-3 4]" becomes "[-3 +4]". With
    // negative values only, the text comes back unchanged.
    if (is_digit(s[i]) && !is_digit(s[i - 1]) && s[i - 1] != '-') {
      s.insert(i, 1, '+');
      break;
    }
  }
  return s;
}

std::string leading_zeros(std::string_view text) {
  return with_values(text, [](std::string_view number) {
    std::string n(number);
    // The zero goes behind a sign, "-5" to "-05", since "0-5" would be no number.
    n.insert(n[0] == '-' || n[0] == '+' ? 1 : 0, "0");
    return n;
  });
}

std::string a_line_of_blanks(std::string_view text) {
  std::string s(text);
  s.insert(definitions_end(s), " \t");
  return s;
}

// The expression's first name again, after the definitions, with other
// values: the first definition is the one that counts.
std::string a_name_defined_again(std::string_view text) {
  std::string s(text);
  size_t end = definitions_end(s);
  for (size_t line = 0; line < end; line = s.find('\n', line) + 1) {
    if (s[line] != s[end + 1]) continue;
    std::string_view definition = std::string_view(s).substr(line, s.find('\n', line) + 1 - line);
    // with_values builds its own string before insert changes s, so the view into s is still good
    // when it is read. The definition is a lone line without an empty line to find, hence its size
    // as the end. "A=[1 -2]" adds "A=[2 -1]".
    s.insert(end, with_values(definition, definition.size(), [](std::string_view number) {
               return std::to_string(std::stoll(std::string(number)) + 1);
             }));
    break;
  }
  return s;
}

// Each small value times 40,000,000: still a 32-bit value, but sums and
// products now overflow.
std::string values_near_the_limit(std::string_view text) {
  return with_values(text, [](std::string_view number) {
    long long v = std::stoll(std::string(number));
    // 53 times 40,000,000 is 2,120,000,000, below the limit of 2,147,483,647; 54 would already
    // pass it. Larger values stay as they are.
    return std::to_string(v >= -53 && v <= 53 ? v * 40000000 : v);
  });
}

// A letter no definition names.
char unused_name(std::string_view text) {
  // Tries Z down to B, and passes over a letter that the expression uses even where no definition
  // starts with it.
  size_t end = definitions_end(text);
  for (char c = 'Z'; c > 'A'; --c) {
    bool used = false;
    for (size_t line = 0; line < end && !used; line = text.find('\n', line) + 1) {
      used = text[line] == c;
    }
    if (!used && text.find(c, end) == std::string_view::npos) return c;
  }
  return 'A';
}

std::string an_undefined_name(std::string_view text) {
  // Keeps the definitions and the empty line and puts the unused name in place of the whole
  // expression.
  std::string s(text.substr(0, definitions_end(text) + 1));
  return s + unused_name(text) + "\n";
}

std::string an_unused_ragged_matrix(std::string_view text) {
  std::string s(text);
  s.insert(definitions_end(s), std::string(1, unused_name(text)) + "=[1 2; 3]\n");
  return s;
}

// Walks the seeds in order, one instance at a time.
struct seed_walk {
  uint32_t next;
  uint32_t take() {
    uint32_t seed = next;
    // Wraps from 999999999 to 0; the first seed must already be below seed_count, which make_cases
    // sees to.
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
  // Counts of broken, valid and no-result cases handed out so far. With 3 broken of 7, (i + 1) * 3
  // / 7 rises at i = 2, 4 and 6, so the third, fifth and seventh cases are broken. At the last i
  // the quotient is the full share, so the shares come out exact.
  int b = 0, v = 0, nr = 0;
  for (int i = 0; i < n; ++i) {
    // Case i is broken when the even spread of `broken` over n reaches it.
    if (static_cast<int64_t>(i + 1) * broken / n > b) {
      ++b;
      kinds.push_back(wanted::broken);
      continue;
    }
    // Reached only when some case is valid, as with all of them broken each i takes the branch
    // above; so the division by valid below is never by zero.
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
      // Counting the broken cases in varies the choice along with the seed: seed 13 after two
      // broken cases gives 15 % 8 = 7, the last of the eight.
      const rewrite& how = breakages()[(c.seed + broken_so_far) % breakages().size()];
      c.broken = how.name;
      c.input = how.apply(c.input);
      c.expected = solve_text(c.input);
      // The rewrite left the text valid, so this seed is given up and the next one tried.
      if (c.expected.status != 100) continue;
    }
    return c;
  }
}

}  // namespace

// Built on first use and kept until the program ends, as are the two lists below, so the pointers
// rewrite_named gives out stay good and are not the caller's to free.
const std::vector<rewrite>& breakages() {
  static const std::vector<rewrite> all = {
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

const std::vector<rewrite>& more_breakages() {
  static const std::vector<rewrite> all = {
      {"an-undefined-name", an_undefined_name},
      {"an-unused-ragged-matrix", an_unused_ragged_matrix},
  };
  return all;
}

const std::vector<rewrite>& variations() {
  static const std::vector<rewrite> all = {
      {"a-plus-sign", a_plus_sign},
      {"leading-zeros", leading_zeros},
      {"a-line-of-blanks", a_line_of_blanks},
      {"a-name-defined-again", a_name_defined_again},
      {"values-near-the-limit", values_near_the_limit},
  };
  return all;
}

const rewrite* rewrite_named(std::string_view name) {
  for (const auto* list : {&breakages(), &more_breakages(), &variations()}) {
    for (const rewrite& r : *list) {
      if (name == r.name) return &r;
    }
  }
  return nullptr;
}

bool is_variation(std::string_view name) {
  for (const rewrite& r : variations()) {
    if (name == r.name) return true;
  }
  return false;
}

std::vector<made_case> make_cases(const make_options& options) {
  seed_walk walk{options.seed % seed_count};
  std::vector<made_case> cases;
  int broken = 0;
  for (wanted kind : plan(options)) {
    // One walk serves all cases, so each goes on behind the seed the last one took, skipped seeds
    // included.
    cases.push_back(next_case(walk, kind, broken));
    broken += kind == wanted::broken;
  }
  return cases;
}

std::string case_name(int number, int count) {
  size_t width = std::max<size_t>(3, std::to_string(count).size());
  std::string digits = std::to_string(number);
  // The min keeps the subtraction from wrapping below zero when number has more digits than the
  // width.
  return std::string(width - std::min(width, digits.size()), '0') + digits;
}

}  // namespace mxcalc_cases
