// A plain solver for the same input on Eigen, for whole-process comparisons
// in bench/compare.sh: definitions (the first of a name wins), an empty line,
// then the expression, evaluated left to right with "*" first, in uint32_t so
// that sums and products wrap as mxcalc's do. It handles valid input only:
// it is a measuring stick, not a second implementation of the error rules.
#include <Eigen/Core>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using matrix = Eigen::Matrix<uint32_t, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;

std::string read_all() {
  std::string text;
  char block[1 << 16];
  for (size_t n; (n = std::fread(block, 1, sizeof block, stdin)) > 0;) text.append(block, n);
  return text;
}

// Parses "[v v; v v]" from p; returns the matrix and moves p past "]".
matrix parse_matrix(const char*& p) {
  std::vector<uint32_t> values;
  long cols = -1, rows = 0, count = 0;
  for (++p;; ++p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    if (*p == ';' || *p == ']') {
      if (cols < 0) cols = count;
      rows += count > 0;
      count = 0;
      if (*p == ']') break;
      continue;
    }
    int64_t v = 0;
    p = std::from_chars(p + (*p == '+'), p + 24, v).ptr - 1;
    values.push_back(static_cast<uint32_t>(v));
    ++count;
  }
  ++p;
  matrix m(rows, cols);
  if (!values.empty()) std::copy(values.begin(), values.end(), m.data());
  return m;
}

void print(const matrix& m) {
  std::string out = "[";
  char number[16];
  for (Eigen::Index r = 0; r < m.rows(); ++r) {
    if (r > 0) out += "; ";
    for (Eigen::Index c = 0; c < m.cols(); ++c) {
      if (c > 0) out += ' ';
      out.append(number, std::to_chars(number, number + 16, static_cast<int32_t>(m(r, c))).ptr);
    }
  }
  out += "]\n";
  std::fwrite(out.data(), 1, out.size(), stdout);
}

}  // namespace

int main() {
  std::string text = read_all();
  text.append(32, '\0');  // room for the look-ahead of the number reads
  const char* p = text.data();
  std::vector<matrix> table(26);
  std::vector<bool> defined(26, false);
  while (*p != '\n') {
    int name = *p - 'A';
    while (*p != '[') ++p;
    matrix m = parse_matrix(p);
    if (!defined[name]) table[name] = std::move(m), defined[name] = true;
    while (*p != '\n') ++p;
    ++p;
  }
  matrix sum, term;
  bool have_sum = false, negate = false;
  for (++p;; ++p) {
    while (*p == ' ' || *p == '\n') ++p;
    term = table[*p++ - 'A'];
    while (*p == ' ' || *p == '\n') ++p;
    while (*p == '*') {
      ++p;
      while (*p == ' ') ++p;
      term = (term * table[*p++ - 'A']).eval();
      while (*p == ' ' || *p == '\n') ++p;
    }
    if (!have_sum) sum = negate ? matrix(-term.array()) : term, have_sum = true;
    else if (negate) sum -= term;
    else sum += term;
    if (*p != '+' && *p != '-') break;
    negate = *p == '-';
  }
  print(sum);
}
