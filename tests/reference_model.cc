/*
 * Reads the definitions line by line into a table, then evaluates the expression by recursive
 * descent straight from the text and prints the result. One model carries the text, the read
 * position and the table through all steps, so the functions must be called in the order of the
 * grammar. Operators travel between them as ints: a character, op_end at the end of the text, or 0
 * before the first term. Elements are uint32_t, so arithmetic wraps modulo 2^32, and print shows
 * them as signed.
 */
#include "reference_model.h"

#include <cstdint>
#include <vector>

namespace mxcalc_test {

namespace {

constexpr int end_of_input = -1;
constexpr int fail = -1;
// Must differ from fail, because eval_product returns both through the same int.
constexpr int op_end = -2;

struct ref_matrix {
  int rows = 0;
  int cols = 0;
  std::vector<uint32_t> v;
};

struct model {
  std::string_view text;
  size_t pos = 0;
  std::vector<std::pair<char, ref_matrix>> table;

  // The cast makes a byte 0xff come back as 255, so it cannot be taken for end_of_input, which is
  // -1.
  int get() { return pos < text.size() ? static_cast<unsigned char>(text[pos++]) : end_of_input; }
  int get_non_blank() {
    int c = get();
    while (c == ' ' || c == '\t') c = get();
    return c;
  }
};

bool space(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool digit(int c) {
  return c >= '0' && c <= '9';
}

// Moves pos even on failure, past the white space read so far. Newlines count as white space here,
// so a matrix may span several lines inside its brackets.
bool read_int(model& m, uint32_t* value) {
  long long v;
  size_t used;
  bool ok = reference_read_int(m.text.substr(m.pos), &v, &used);
  m.pos += used;
  if (ok) *value = static_cast<uint32_t>(v);
  return ok;
}

// Returns 1 for a stored line, 0 at the empty line, -1 on error.
int read_line(model& m) {
  int c = m.get_non_blank();
  if (c == '\n') return 0;
  if (c < 'A' || c > 'Z') return -1;
  char name = static_cast<char>(c);
  if (m.get_non_blank() != '=' || m.get_non_blank() != '[') return -1;
  ref_matrix mx;
  uint32_t value;
  int n = 0;
  while (read_int(m, &value)) mx.v.push_back(value), ++n;
  int rows = 1;
  for (;;) {
    c = m.get_non_blank();
    if (c == ']') break;
    if (c != ';') return -1;
    int count = 0;
    while (read_int(m, &value)) mx.v.push_back(value), ++count;
    if (count != n) return -1;
    ++rows;
  }
  if (m.get_non_blank() != '\n') return -1;
  mx.cols = n;
  // A text such as [;] passes the width check with 0 equal to 0 and is stored as 0 x 0, the same
  // as [].
  mx.rows = n == 0 ? 0 : rows;
  m.table.emplace_back(name, mx);
  return 1;
}

int load_operand(model& m, ref_matrix* out) {
  int c = m.get_non_blank();
  // The scan runs from the front, so if a name is defined twice the first definition is the one
  // used.
  for (auto& [name, mx] : m.table) {
    if (name == c) {
      *out = mx;  // a private copy
      return 0;
    }
  }
  return fail;
}

// Newlines are skipped before an operator but not before an operand: load_operand reads a newline
// as a name and fails.
int read_after_name(model& m) {
  int c = m.get();
  while (c == ' ' || c == '\t' || c == '\n') c = m.get();
  if (c == end_of_input) return op_end;
  if (c == '*' || c == '+' || c == '-') return c;
  return '?';
}

int multiply(const ref_matrix& l, const ref_matrix& r, ref_matrix* out) {
  if (l.cols != r.rows) return fail;
  out->rows = l.rows;
  out->cols = r.cols;
  out->v.assign(static_cast<size_t>(l.rows) * r.cols, 0);
  for (int i = 0; i < l.rows; ++i)
    for (int j = 0; j < r.cols; ++j) {
      uint32_t sum = 0;
      for (int k = 0; k < l.cols; ++k) sum += l.v[i * l.cols + k] * r.v[k * r.cols + j];
      out->v[i * r.cols + j] = sum;
    }
  return 0;
}

// Works through a chain from the left: for A*B*C, out first holds A*B, and the inner call
// multiplies that by C. Returns the operator after the chain, or op_end, for eval_sum to go on
// with.
int eval_product(model& m, const ref_matrix& left, ref_matrix* out) {
  ref_matrix f;
  if (load_operand(m, &f) != 0) return fail;
  if (multiply(left, f, out) != 0) return fail;
  int c = read_after_name(m);
  if (c == op_end || c == '+' || c == '-') return c;
  if (c != '*') return fail;
  ref_matrix q;
  int code = eval_product(m, *out, &q);
  if (code == fail) return fail;
  *out = q;
  return code;
}

int eval_sum(model& m, const ref_matrix* left, int op, ref_matrix* out) {
  if (op == op_end) {
    *out = *left;
    return 0;
  }
  ref_matrix t;
  if (load_operand(m, &t) != 0) return fail;
  int next = read_after_name(m);
  if (next == '*') {
    ref_matrix p;
    next = eval_product(m, t, &p);
    if (next == fail) return fail;
    t = p;
  } else if (next != '+' && next != '-' && next != op_end) {
    return fail;
  }
  // The sum nests to the right, so a subtracted term is negated before the rest is added to it.
  // For 5-3+2 the inner call yields -3+2 = -1 and the outer one 5-1 = 4; without the negation it
  // would be 5-(3+2) = 0.
  if (op == '-') {
    for (uint32_t& x : t.v) x = 0u - x;
    op = '+';
  }
  ref_matrix r;
  if (eval_sum(m, &t, next, &r) != 0) return fail;
  // The first term has no left side: left is null here, so this return must come before left is
  // used.
  if (op == 0) {
    *out = r;
    return 0;
  }
  if (left->rows != r.rows || left->cols != r.cols) return fail;
  *out = r;
  for (size_t i = 0; i < r.v.size(); ++i) out->v[i] = left->v[i] + r.v[i];
  return 0;
}

std::string print(const ref_matrix& mx) {
  std::string s = "[";
  for (int r = 0; r < mx.rows; ++r) {
    for (int c = 0; c < mx.cols; ++c) {
      if (r || c) s += ' ';
      s += std::to_string(static_cast<int32_t>(mx.v[r * mx.cols + c]));
    }
    if (r + 1 < mx.rows) s += ';';
  }
  return s + "]\n";
}

}  // namespace

bool reference_read_int(std::string_view text, long long* value, size_t* used) {
  size_t i = 0;
  while (i < text.size() && space(static_cast<unsigned char>(text[i]))) ++i;
  *used = i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || !digit(text[i])) return false;  // the sign stays unread
  // Keeping the low 32 bits after each digit gives the whole number modulo 2^32, and v * 10 cannot
  // overflow: 4294967297 reads as 1.
  uint64_t v = 0;
  while (i < text.size() && digit(text[i])) v = (v * 10 + (text[i++] - '0')) & 0xffffffffu;
  if (negative) v = (0 - v) & 0xffffffffu;
  *value = static_cast<int32_t>(static_cast<uint32_t>(v));
  *used = i;
  return true;
}

run_result reference_solve(std::string_view input) {
  model m;
  m.text = input;
  for (;;) {
    int line = read_line(m);
    if (line < 0) return invalid;
    if (line == 0) break;
  }
  ref_matrix result;
  if (eval_sum(m, nullptr, 0, &result) != 0) return invalid;
  return {0, print(result), ""};
}

}  // namespace mxcalc_test
