/*
 * Turns a text into definitions and terms, writes them back in one fixed spelling, and works out
 * which dimensions must change together. Parsing keeps values as strings and checks neither
 * numbers nor shapes, so ragged rows and undefined names pass through. The dimension classes refer
 * to definitions by index, so they hold only while the list of definitions stays as it was.
 */
#include "cases/shrink/instance_model.h"

#include <map>
#include <numeric>

namespace mxcalc_cases {

namespace {

bool blank(char c) {
  return c == ' ' || c == '\t';
}

// Only the leading name and what lies between the first '[' and the last ']' are kept; the rest of
// the line is dropped. "A = [1 2; 3]" gives the rows {1, 2} and {3}.
bool read_definition(std::string_view line, plain_definition* d) {
  size_t at = 0;
  while (at < line.size() && blank(line[at])) ++at;
  if (at >= line.size() || line[at] < 'A' || line[at] > 'Z') return false;
  d->name = line[at];
  size_t open = line.find('[', at), close = line.rfind(']');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open)
    return false;
  std::string_view body = line.substr(open + 1, close - open - 1);
  d->rows.assign(1, {});
  std::string value;
  for (char c : body) {
    if (c == ';' || blank(c)) {
      if (!value.empty()) d->rows.back().push_back(value);
      value.clear();
      if (c == ';') d->rows.emplace_back();
    } else {
      value += c;
    }
  }
  if (!value.empty()) d->rows.back().push_back(value);
  // "[]" leaves one empty row here, which becomes no rows at all; "[;]" keeps its two empty rows.
  if (d->rows.size() == 1 && d->rows[0].empty()) d->rows.clear();
  return true;
}

}  // namespace

bool parse_plain(std::string_view text, plain_instance* out) {
  *out = {};
  size_t at = 0;
  for (;;) {
    size_t end = text.find('\n', at);
    // Each definition and the empty line after them must end in a newline, even when no expression
    // follows.
    if (end == std::string_view::npos) return false;
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.find_first_not_of(" \t") == std::string_view::npos) break;
    plain_definition d;
    if (!read_definition(line, &d)) return false;
    out->definitions.push_back(std::move(d));
  }
  // The initial '+' makes the first name open a term, so back() below has a term to add to.
  // "A*B-C" gives the term + with A and B, then the term - with C.
  char sign = '+';
  bool want_name = true;
  for (; at < text.size(); ++at) {
    char c = text[at];
    if (blank(c) || c == '\n') continue;
    if (want_name) {
      if (c < 'A' || c > 'Z') return false;
      if (sign != '*') out->terms.push_back({sign, {}});
      out->terms.back().factors.push_back(c);
      want_name = false;
    } else {
      if (c != '+' && c != '-' && c != '*') return false;
      sign = c;
      want_name = true;
    }
  }
  // An empty expression and one that ends in an operator are both refused.
  return !out->terms.empty() && !want_name;
}

std::string render_plain(const plain_instance& instance) {
  std::string text;
  for (const auto& d : instance.definitions) {
    text += d.name;
    text += "=[";
    for (size_t r = 0; r < d.rows.size(); ++r) {
      if (r > 0) text += "; ";
      for (size_t c = 0; c < d.rows[r].size(); ++c) text += (c > 0 ? " " : "") + d.rows[r][c];
    }
    text += "]\n";
  }
  text += "\n";
  for (size_t t = 0; t < instance.terms.size(); ++t) {
    if (t > 0) text += instance.terms[t].sign;
    for (size_t f = 0; f < instance.terms[t].factors.size(); ++f) {
      if (f > 0) text += '*';
      text += instance.terms[t].factors[f];
    }
  }
  return text + "\n";
}

// A union-find over two slots per definition: 2*i for the rows of definition i and 2*i+1 for its
// columns. With A and B as definitions 0 and 1, A*B joins slot 1 to slot 2.
std::vector<std::vector<dimension>> dimension_classes(const plain_instance& instance) {
  // The definition a name stands for: the first of it.
  std::map<char, size_t> first;
  for (size_t i = 0; i < instance.definitions.size(); ++i) {
    first.emplace(instance.definitions[i].name, i);
  }
  size_t n = instance.definitions.size();
  std::vector<size_t> parent(2 * n);
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](size_t x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  auto join = [&](size_t a, size_t b) { parent[find(a)] = find(b); };
  // A name without a definition has no slot; -1 makes the joins below pass over it.
  auto slot = [&](char name, int side) -> long {
    auto it = first.find(name);
    return it == first.end() ? -1 : static_cast<long>(2 * it->second + static_cast<size_t>(side));
  };
  // Terms that are added must agree in shape, so each term's outer rows and columns are joined to
  // those of the first term that has them defined.
  long rows0 = -1, cols0 = -1;
  for (const auto& term : instance.terms) {
    for (size_t f = 0; f + 1 < term.factors.size(); ++f) {
      long left = slot(term.factors[f], 1), right = slot(term.factors[f + 1], 0);
      if (left >= 0 && right >= 0) join(static_cast<size_t>(left), static_cast<size_t>(right));
    }
    long rows = slot(term.factors.front(), 0), cols = slot(term.factors.back(), 1);
    if (rows >= 0 && rows0 >= 0) join(static_cast<size_t>(rows), static_cast<size_t>(rows0));
    if (cols >= 0 && cols0 >= 0) join(static_cast<size_t>(cols), static_cast<size_t>(cols0));
    if (rows0 < 0) rows0 = rows;
    if (cols0 < 0) cols0 = cols;
  }
  std::map<size_t, std::vector<dimension>> classes;
  // Slots no term touches, such as those of a repeated definition, come out as classes of one.
  for (size_t x = 0; x < 2 * n; ++x) classes[find(x)].push_back({x / 2, static_cast<int>(x % 2)});
  std::vector<std::vector<dimension>> out;
  out.reserve(classes.size());
  for (auto& [root, members] : classes) out.push_back(std::move(members));
  return out;
}

}  // namespace mxcalc_cases
