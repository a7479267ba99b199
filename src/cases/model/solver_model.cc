/*
 * Solves an input text under the plain rules, or with one chosen mistake built in. model_solve
 * reads definition lines into a table until the empty line, then evaluates the expression, and
 * both stages advance one shared position through the text. The evaluators build no syntax tree:
 * they load operands as they come to them and pass on the operator read after each. A mistake is
 * mostly a test at the point where it changes the behaviour, while star-as-plus has an evaluator
 * of its own. A failure in either stage ends in error_of.
 */
#include "cases/model/solver_model.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace mxcalc_cases {

namespace {

constexpr int end_of_input = -1;
constexpr int fail = -1;
// Must differ from fail and from each character code, since eval_product returns any of the three.
constexpr int op_end = -2;

const mxcalc::solve_outcome invalid{100, "", "Error: Chybny vstup!\n"};

// Elements lie row by row: row i, column j is v[i * cols + j]. Empty brackets give 0 by 0.
struct matrix {
  int rows = 0;
  int cols = 0;
  std::vector<int64_t> v;
};

struct model {
  std::string_view text;
  mistake m = mistake::none;
  size_t pos = 0;
  std::vector<std::pair<char, matrix>> table;

  int get() { return pos < text.size() ? static_cast<unsigned char>(text[pos++]) : end_of_input; }
  int get_non_blank() {
    int c = get();
    while (c == ' ' || c == '\t') c = get();
    return c;
  }
  // The arithmetic: 32-bit wrap-around, or as the mistake has it.
  int64_t fit(int64_t x) const {
    // For 2147483648, wide keeps the value, saturating gives 2147483647 and the plain case wraps
    // to -2147483648.
    if (m == mistake::wide) return x;
    if (m == mistake::saturating) return std::clamp<int64_t>(x, INT32_MIN, INT32_MAX);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x)));
  }
  int64_t add(int64_t a, int64_t b) const {
    return fit(static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)));
  }
  int64_t mul(int64_t a, int64_t b) const {
    return fit(static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)));
  }
};

bool space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool digit(int c) {
  return c >= '0' && c <= '9';
}

// Whitespace here includes newlines, so a matrix may span lines. On failure the position is left
// on the first character that is not whitespace, a sign included, and there read_line looks for
// ';' or ']'.
bool read_int(model& m, int64_t* value) {
  std::string_view rest = m.text.substr(m.pos);
  size_t i = 0;
  while (i < rest.size() && space(static_cast<unsigned char>(rest[i]))) ++i;
  if (m.m == mistake::plus_sign_rejected && i < rest.size() && rest[i] == '+') {
    m.pos += i;
    return false;
  }
  // These two need their own scan, as model_read_int is decimal and drops the bits above 32 that
  // wide must keep.
  if (m.m == mistake::wide || m.m == mistake::leading_zero_octal) {
    size_t at = i;
    bool negative = false;
    if (at < rest.size() && (rest[at] == '+' || rest[at] == '-')) negative = rest[at++] == '-';
    if (at >= rest.size() || !digit(rest[at])) {
      m.pos += i;
      return false;
    }
    // Only a first digit of 0 selects base 8: 017 gives 15. Digits 8 and 9 are still taken, so 019
    // gives 1 * 8 + 9 = 17.
    unsigned base = m.m == mistake::leading_zero_octal && rest[at] == '0' ? 8 : 10;
    uint64_t v = 0;
    while (at < rest.size() && digit(rest[at])) {
      v = v * base + static_cast<uint64_t>(rest[at++] - '0');
    }
    int64_t x = static_cast<int64_t>(negative ? 0 - v : v);
    *value = m.m == mistake::wide ? x : m.fit(x);
    m.pos += at;
    return true;
  }
  long long v;
  size_t used;
  bool ok = model_read_int(rest, &v, &used);
  m.pos += used;
  if (ok) *value = v;
  return ok;
}

// 1 for a stored line, 0 at the empty line, 2 for a line to pass over, -1
// on error.
int read_line(model& m) {
  size_t start = m.pos;
  int c = m.get_non_blank();
  // The newline itself counts as read, so a bare one advances by 1 and ends the definitions; a
  // blank before it makes at least 2 and, under blank_line_continues, a line to pass over.
  if (c == '\n') return m.m == mistake::blank_line_continues && m.pos - start > 1 ? 2 : 0;
  // End of input is refused here as well, so the definitions must end with an empty line.
  if (c < 'A' || c > 'Z') return -1;
  char name = static_cast<char>(c);
  if (m.get_non_blank() != '=' || m.get_non_blank() != '[') return -1;
  matrix mx;
  // One row exists from the start, so [] is one row of width 0, which is stored as 0 by 0 below.
  std::vector<std::vector<int64_t>> rows(1);
  int64_t value;
  while (read_int(m, &value)) rows.back().push_back(value);
  for (;;) {
    c = m.get_non_blank();
    if (c == ']') break;
    if (c != ';') return -1;
    rows.emplace_back();
    while (read_int(m, &value)) rows.back().push_back(value);
    if (rows.back().size() != rows.front().size() && m.m != mistake::ragged_rows) return -1;
  }
  if (m.get_non_blank() != '\n') return -1;
  size_t width = 0;
  for (const auto& r : rows) width = std::max(width, r.size());
  mx.cols = static_cast<int>(width);
  mx.rows = width == 0 ? 0 : static_cast<int>(rows.size());
  for (auto& r : rows) {
    // Widths differ only under ragged_rows, where [1 2;3] is filled up to the rows 1 2 and 3 0.
    r.resize(width, 0);
    if (width > 0) mx.v.insert(mx.v.end(), r.begin(), r.end());
  }
  m.table.emplace_back(name, mx);
  return 1;
}

int load_operand(model& m, matrix* out) {
  // A newline is not skipped here, so an operand must stand on its operator's line, though
  // read_after_name lets the operator itself start a later line.
  int c = m.get_non_blank();
  auto is = [&](const std::pair<char, matrix>& entry) { return entry.first == c; };
  auto first = std::find_if(m.table.begin(), m.table.end(), is);
  auto last = std::find_if(m.table.rbegin(), m.table.rend(), is);
  if (first == m.table.end()) {
    if (m.m != mistake::undefined_is_zero || c < 'A' || c > 'Z') return fail;
    *out = {1, 1, {0}};
    return 0;
  }
  *out = m.m == mistake::last_definition_wins ? last->second : first->second;  // a copy
  return 0;
}

int read_after_name(model& m) {
  int c = m.get();
  while (c == ' ' || c == '\t' || c == '\n') c = m.get();
  if (c == end_of_input) return op_end;
  if (c == '*' || c == '+' || c == '-') return c;
  // '?' stands for any other character; no caller knows it as an operator, so the evaluation
  // fails.
  return m.m == mistake::trailing_accepted ? op_end : '?';
}

int multiply(const model& m, const matrix& l, const matrix& r, matrix* out) {
  int inner = l.cols;
  if (l.cols != r.rows) {
    if (m.m != mistake::mismatched_accepted) return fail;
    inner = std::min(l.cols, r.rows);
  }
  out->rows = l.rows;
  out->cols = r.cols;
  out->v.assign(static_cast<size_t>(l.rows) * r.cols, 0);
  for (int i = 0; i < l.rows; ++i) {
    for (int j = 0; j < r.cols; ++j) {
      // Each step is fitted, not just the total: saturating turns 2147483647 + 1 - 1 into
      // 2147483646.
      int64_t sum = 0;
      for (int k = 0; k < inner; ++k)
        sum = m.add(sum, m.mul(l.v[i * l.cols + k], r.v[k * r.cols + j]));
      out->v[i * r.cols + j] = sum;
    }
  }
  return 0;
}

int add_into(const model& m, const matrix& left, const matrix& right, matrix* out) {
  if (left.rows != right.rows || left.cols != right.cols) {
    if (m.m != mistake::mismatched_accepted) return fail;
    // The left's shape, the right's elements where it has them.
    *out = left;
    for (int i = 0; i < std::min(left.rows, right.rows); ++i) {
      for (int j = 0; j < std::min(left.cols, right.cols); ++j) {
        out->v[i * left.cols + j] = m.add(left.v[i * left.cols + j], right.v[i * right.cols + j]);
      }
    }
    return 0;
  }
  *out = right;
  for (size_t i = 0; i < right.v.size(); ++i) out->v[i] = m.add(left.v[i], right.v[i]);
  return 0;
}

void negate(const model& m, matrix* x) {
  // The smallest 32-bit value has no positive counterpart: -2147483648 stays itself when wrapping
  // and becomes 2147483647 when saturating.
  for (int64_t& e : x->v) e = m.fit(static_cast<int64_t>(0 - static_cast<uint64_t>(e)));
}

// left is the product so far, and the '*' after it has been read. Passing each partial product on
// as the next left makes A*B*C into (A*B)*C. The return value is the operator that ended the term,
// with which eval_sum goes on, or op_end or fail.
int eval_product(model& m, const matrix& left, matrix* out) {
  matrix f;
  if (load_operand(m, &f) != 0) return fail;
  if (multiply(m, left, f, out) != 0) return fail;
  int c = read_after_name(m);
  if (c == op_end || c == '+' || c == '-') return c;
  if (c != '*') return fail;
  matrix q;
  int code = eval_product(m, *out, &q);
  if (code == fail) return fail;
  *out = q;
  return code;
}

// left is the value before op; the first call has op 0 and no left. The sum nests to the right, so
// a minus is moved into its term: 5-2+1 becomes 5 + (-2 + 1) = 4. Under minus_negates_rest the
// sign covers all that follows, which gives 5 - (2 + 1) = 2.
int eval_sum(model& m, const matrix* left, int op, matrix* out) {
  if (op == op_end) {
    *out = *left;
    return 0;
  }
  matrix t;
  if (load_operand(m, &t) != 0) return fail;
  if (op == '-' && m.m == mistake::minus_next_factor) negate(m, &t);
  int next = read_after_name(m);
  if (next == '*') {
    matrix p;
    next = eval_product(m, t, &p);
    if (next == fail) return fail;
    t = p;
  } else if (next != '+' && next != '-' && next != op_end) {
    return fail;
  }
  bool rest_negated = op == '-' && m.m == mistake::minus_negates_rest;
  if (op == '-' && m.m != mistake::minus_next_factor && !rest_negated) negate(m, &t);
  if (op == '-') op = '+';
  matrix r;
  if (eval_sum(m, &t, next, &r) != 0) return fail;
  if (rest_negated) negate(m, &r);
  if (op == 0) {
    *out = r;
    return 0;
  }
  return add_into(m, *left, r, out);
}

// Left to right, '*' no tighter than '+' and '-'.
int eval_in_order(model& m, matrix* out) {
  // Each operator is applied as soon as its right operand is read: 2+3*4 gives 5 * 4 = 20, not 14.
  if (load_operand(m, out) != 0) return fail;
  for (;;) {
    int op = read_after_name(m);
    if (op == op_end) return 0;
    if (op != '*' && op != '+' && op != '-') return fail;
    matrix next, r;
    if (load_operand(m, &next) != 0) return fail;
    if (op == '-') negate(m, &next);
    if ((op == '*' ? multiply(m, *out, next, &r) : add_into(m, *out, next, &r)) != 0) return fail;
    *out = r;
  }
}

std::string print(const model& m, const matrix& mx) {
  std::string s = "[";
  for (int r = 0; r < mx.rows; ++r) {
    for (int c = 0; c < mx.cols; ++c) {
      if (c > 0) s += m.m == mistake::comma_separators ? ", " : " ";
      if (c == 0 && r > 0) s += ' ';
      s += std::to_string(mx.v[r * mx.cols + c]);
    }
    if (r + 1 < mx.rows) s += ';';
  }
  return s + (m.m == mistake::no_final_newline ? "]" : "]\n");
}

mxcalc::solve_outcome error_of(const model& m, bool in_expression) {
  if (m.m == mistake::error_on_stdout) return {100, invalid.err, ""};
  if (m.m == mistake::status_one) return {1, "", invalid.err};
  // The bracket appears only once the definitions have been read; an error in them gives the plain
  // outcome.
  if (m.m == mistake::partial_result && in_expression) return {100, "[", invalid.err};
  return invalid;
}

}  // namespace

const std::vector<mistake_info>& mistakes() {
  // The rows must keep the enum's order, as info_of finds them by value: value 1 is row 0.
  static const std::vector<mistake_info> table = {
      {mistake::star_as_plus, "star-as-plus", "'*' binds no tighter than '+' and '-'"},
      {mistake::minus_next_factor, "minus-next-factor",
       "a '-' negates the next factor only, not the whole term",
       "-(B*C) is (-B)*C in wrap-around arithmetic"},
      {mistake::minus_negates_rest, "minus-negates-rest",
       "a '-' negates all that follows it, as if A-B+C were A-(B+C)"},
      {mistake::last_definition_wins, "last-definition-wins", "the last definition of a name wins"},
      {mistake::saturating, "saturating", "arithmetic saturates instead of wrapping around"},
      {mistake::wide, "wide", "64-bit arithmetic instead of 32-bit wrap-around"},
      {mistake::mismatched_accepted, "mismatched-accepted",
       "a sum or product of mismatched dimensions is accepted"},
      {mistake::blank_line_continues, "blank-line-continues",
       "a line of only blanks does not end the definitions"},
      {mistake::undefined_is_zero, "undefined-is-zero", "an undefined name is taken as a zero"},
      {mistake::ragged_rows, "ragged-rows", "rows of unequal length are accepted"},
      {mistake::trailing_accepted, "trailing-accepted",
       "characters after the expression are accepted"},
      {mistake::error_on_stdout, "error-on-stdout", "the error text goes to standard output"},
      {mistake::status_one, "status-one", "an error exits with 1, not 100"},
      {mistake::partial_result, "partial-result", "part of a result is printed before the error"},
      {mistake::no_final_newline, "no-final-newline", "the result line lacks its newline"},
      {mistake::comma_separators, "comma-separators", "elements are separated by commas"},
      {mistake::plus_sign_rejected, "plus-sign-rejected", "a number's '+' sign is refused"},
      {mistake::leading_zero_octal, "leading-zero-octal",
       "a number with a leading zero is read as octal"},
  };
  return table;
}

const mistake_info& info_of(mistake m) {
  // A value of 0 would wrap to a huge index, so m must be a mistake that has a row.
  return mistakes()[static_cast<size_t>(m) - 1];
}

bool model_read_int(std::string_view text, long long* value, size_t* used) {
  size_t i = 0;
  while (i < text.size() && space(static_cast<unsigned char>(text[i]))) ++i;
  *used = i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !digit(text[i])) return false;  // the sign stays unread
  // The value is cut to 32 bits after each digit, so a number of any length cannot overflow:
  // 4294967297 gives 1 and 2147483648 gives -2147483648.
  uint64_t v = 0;
  while (i < text.size() && digit(text[i])) v = (v * 10 + (text[i++] - '0')) & 0xffffffffu;
  if (negative) v = (0 - v) & 0xffffffffu;
  *value = static_cast<int32_t>(static_cast<uint32_t>(v));
  *used = i;
  return true;
}

mxcalc::solve_outcome model_solve(std::string_view input, mistake which) {
  model m;
  m.text = input;
  m.m = which;
  for (;;) {
    int line = read_line(m);
    if (line < 0) return error_of(m, false);
    if (line == 0) break;
  }
  matrix result;
  int done =
      which == mistake::star_as_plus ? eval_in_order(m, &result) : eval_sum(m, nullptr, 0, &result);
  if (done != 0) return error_of(m, true);
  return {0, print(m, result), ""};
}

}  // namespace mxcalc_cases
