/*
 * Shrinks an instance or a text by offering smaller candidates to the search and keeping those
 * that still fail. Each instance pass edits the instance in place and leaves it in a state the
 * search accepted, which the next pass builds on. The drivers repeat their table of passes until a
 * round changes nothing, because one pass can open the way for another. Candidates met again in a
 * later round are answered by the search without a run.
 */
#include "cases/shrink/passes.h"

#include <set>
#include <utility>
#include <vector>

namespace mxcalc_cases {

namespace {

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

// All definitions the expression does not use are tried in one go, which costs a single run. If
// the failure depends on one of them, the search falls back to removing them in chunks, and then
// even the used ones may go.
void drop_definitions(shrink_search& s, plain_instance& p) {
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

// At least one term, and one factor in each term, must stay, since an expression without them does
// not parse. The sign of whichever term comes first is not rendered, so "A-B" without A becomes
// "B".
void drop_terms_and_factors(shrink_search& s, plain_instance& p) {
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
  // The same indices go from every dimension of the class, so the product stays defined: for A*B,
  // dropping index 3 removes column 3 of A and row 3 of B. In A*A the class holds both sides of A,
  // and both are cut.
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

// The first row stands for the width of all rows; in a ragged definition, columns beyond it are
// not offered for removal.
size_t dimension_size(const plain_instance& p, const dimension& d) {
  const auto& rows = p.definitions[d.first].rows;
  if (d.second == 0) return rows.size();
  return rows.empty() ? 0 : rows[0].size();
}

void drop_rows_and_columns(shrink_search& s, plain_instance& p) {
  for (bool changed = true; changed && !s.done();) {
    changed = false;
    for (const auto& dims : dimension_classes(p)) {
      size_t size = dimension_size(p, dims.front());
      std::vector<size_t> indices(size);
      for (size_t i = 0; i < size; ++i) indices[i] = i;
      // The search works on indices, and p must stay unchanged until reduce returns, because the
      // indices count rows and columns of p as it is now. With size 4 and kept ending as {2}, the
      // indices 0, 1 and 3 are dropped from p.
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

// Works through one definition at a time: first as many values as possible become 0, then each
// value left is tried as 1 and -1, and then cut from its end. So 70 can end as 7 when neither 0, 1
// nor -1 keeps the failure.
void simplify_values(shrink_search& s, plain_instance& p) {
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
      // A reference into p, so assigning to it accepts the change; p itself is only copied from in
      // this loop.
      std::string& value = p.definitions[d].rows[r][c];
      // 1, else -1 (never 1 to -1 and back).
      for (const char* simple : {"1", "-1"}) {
        if (value == "1" || value == simple) break;
        plain_instance q = p;
        q.definitions[d].rows[r][c] = simple;
        if (s.fails(render_plain(q))) {
          value = simple;
          break;
        }
      }
      // Shorter: one digit less at a time.
      while (value.size() > 1 && value != "-1") {
        plain_instance q = p;
        std::string shorter = value.substr(0, value.size() - 1);
        // A bare sign is not a number, so the cutting ends before it.
        if (shorter == "-" || shorter == "+") break;
        q.definitions[d].rows[r][c] = shorter;
        if (!s.fails(render_plain(q))) break;
        value = shorter;
      }
    }
  }
}

std::string lines_pass(shrink_search& s, const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    // Each line keeps its newline, so joining all of them gives back the text exactly. A last line
    // without one ends at the last character: "ab\ncd" splits into "ab\n" and "cd".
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
  return join(lines);
}

std::string characters_pass(shrink_search& s, const std::string& text) {
  std::vector<char> chars(text.begin(), text.end());
  s.reduce(chars, 1, [](const std::vector<char>& c) { return std::string(c.begin(), c.end()); });
  return std::string(chars.begin(), chars.end());
}

// The order saves runs: unused definitions go before anything is tried inside them. For A+B-A, the
// terms pass may leave only B, and A's definition then goes in the next round.
const struct {
  const char* name;
  void (*run)(shrink_search&, plain_instance&);
} instance_passes[] = {
    {"unused definitions", drop_definitions},
    {"terms and factors", drop_terms_and_factors},
    {"rows and columns", drop_rows_and_columns},
    {"values", simplify_values},
};

// Lines come first, so that the character pass, which may need a run for each character, starts
// from a shorter text.
const struct {
  const char* name;
  std::string (*run)(shrink_search&, const std::string&);
} text_passes[] = {
    {"lines", lines_pass},
    {"characters", characters_pass},
};

}  // namespace

void shrink_instance(shrink_search& s, plain_instance* p, const pass_logger& log) {
  for (bool changed = true; changed && !s.done();) {
    changed = false;
    for (const auto& pass : instance_passes) {
      // Renderings are compared, as these are what the program is run on.
      std::string before = render_plain(*p);
      size_t runs = s.runs();
      pass.run(s, *p);
      std::string after = render_plain(*p);
      if (after != before) changed = true;
      log(pass.name, before.size(), after.size(), s.runs() - runs);
    }
  }
}

std::string shrink_text(shrink_search& s, const std::string& text, const pass_logger& log) {
  std::string now = text;
  for (bool changed = true; changed && !s.done();) {
    changed = false;
    for (const auto& pass : text_passes) {
      size_t before = now.size(), runs = s.runs();
      std::string after = pass.run(s, now);
      if (after != now) changed = true;
      now = after;
      log(pass.name, before, now.size(), s.runs() - runs);
    }
  }
  return now;
}

}  // namespace mxcalc_cases
