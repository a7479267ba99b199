// An instance in the plain notation, as parts that can be dropped one by
// one: definitions with rows of values, and an expression of terms of
// factors. For shrinking an instance while a program still fails on it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mxcalc_cases {

struct plain_definition {
  char name = 'A';
  std::vector<std::vector<std::string>> rows;  // the values as written
};

struct plain_term {
  char sign = '+';            // of the term; the first term's is ignored
  std::vector<char> factors;  // names, joined by '*'
};

struct plain_instance {
  std::vector<plain_definition> definitions;
  std::vector<plain_term> terms;
};

// Reads text in the plain shape (definitions "X=[...]" one a line, an empty
// line, names joined by + - *); false for anything else.
bool parse_plain(std::string_view text, plain_instance* out);

// The instance in the plain notation: "A=[1 2; 3 4]", an empty line, "A*B-C".
std::string render_plain(const plain_instance& instance);

// The dimensions the expression ties together: each class holds (definition
// index, 0 for its rows or 1 for its columns) pairs that must agree for the
// expression to have a result.
using dimension = std::pair<size_t, int>;
std::vector<std::vector<dimension>> dimension_classes(const plain_instance& instance);

}  // namespace mxcalc_cases
