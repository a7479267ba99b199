/*
 * Finds the first place where two texts part and words it for a reader. Texts that both read as
 * matrices are compared by shape and then by element; all others, and matrices that differ only in
 * spacing, are compared byte by byte. The excerpts for reports skip the matrix reading: they cut
 * both texts at the same first differing byte, into what precedes the element there, the element,
 * and what follows.
 */
#include "cases/check/difference.h"

#include <optional>
#include <utility>
#include <vector>

#include "cases/text/escaping.h"

namespace mxcalc_cases {

namespace {

// A result line "[a b; c d]\n" read back into its rows, or nothing.
std::optional<std::vector<std::vector<std::string_view>>> matrix_rows(std::string_view text) {
  // The shortest text that passes is "[]\n", 3 bytes; "[1]\r\n" fails on its last two bytes and so
  // is compared by bytes.
  if (text.size() < 3 || text.front() != '[' || text.substr(text.size() - 2) != "]\n") {
    return std::nullopt;
  }
  std::vector<std::vector<std::string_view>> rows(1);
  // Drops the "[" and the "]\n": "[1 2; 3 500]\n", 13 bytes, leaves the 10 of "1 2; 3 500".
  std::string_view body = text.substr(1, text.size() - 3);
  size_t at = 0;
  while (at < body.size()) {
    size_t end = body.find_first_of(" ;", at);
    if (end == std::string_view::npos) end = body.size();
    // Spaces in a row make no empty elements, so "[1  2]" gives the same rows as "[1 2]".
    if (end > at) rows.back().push_back(body.substr(at, end - at));
    if (end < body.size() && body[end] == ';') rows.emplace_back();
    at = end + 1;
  }
  // Rows of unequal length are no matrix; callers rely on this when they index each row by the
  // first one's width.
  for (const auto& row : rows) {
    if (row.size() != rows.front().size()) return std::nullopt;
  }
  if (rows.front().empty()) rows.clear();  // "[]"
  return rows;
}

std::string shape(const std::vector<std::vector<std::string_view>>& rows) {
  return std::to_string(rows.size()) + "x" + std::to_string(rows.empty() ? 0 : rows[0].size());
}

// At most 28 bytes, from 12 before at: for at = 20 in a long text, bytes 8 to 35, with dots on
// each side that was cut. at may equal the text's size, not exceed it.
std::string excerpt(std::string_view text, size_t at) {
  size_t from = at >= 12 ? at - 12 : 0;
  std::string_view part = text.substr(from, 28);
  return (from > 0 ? "..." : "") + escaped(part) + (from + part.size() < text.size() ? "..." : "");
}

}  // namespace

namespace {

bool separator(char c) {
  return c == ' ' || c == ';' || c == '[' || c == ']' || c == '\n';
}

// The element (a run between separators) around byte at, or the byte itself.
std::pair<size_t, size_t> element_at(std::string_view text, size_t at) {
  // One text can end where the other goes on; its mark is then empty.
  if (at >= text.size()) return {text.size(), text.size()};
  if (separator(text[at])) return {at, at + 1};
  size_t from = at, to = at;
  while (from > 0 && !separator(text[from - 1])) --from;
  while (to < text.size() && !separator(text[to])) ++to;
  return {from, to};
}

void cut(std::string_view text, size_t at, std::string* before, std::string* mark,
         std::string* after) {
  constexpr size_t context = 40;
  // For "[1 2; 3 500]\n" against "[1 2; 3 501]\n" at is 10, the last digit, and the element is
  // bytes 8 to 10, the whole number.
  auto [from, to] = element_at(text, at);
  size_t start = from > context ? from - context : 0;
  *before = (start > 0 ? "..." : "") + escaped(text.substr(start, from - start));
  *mark = escaped(text.substr(from, to - from));
  std::string_view rest = text.substr(to, context);
  *after = escaped(rest) + (to + rest.size() < text.size() ? "..." : "");
}

}  // namespace

difference_excerpt excerpt_difference(std::string_view expected, std::string_view got) {
  size_t at = 0;
  while (at < expected.size() && at < got.size() && expected[at] == got[at]) ++at;
  difference_excerpt d;
  cut(expected, at, &d.expected_before, &d.expected_mark, &d.expected_after);
  cut(got, at, &d.got_before, &d.got_mark, &d.got_after);
  return d;
}

std::string describe_difference(std::string_view expected, std::string_view got) {
  auto want = matrix_rows(expected), have = matrix_rows(got);
  if (want && have) {
    // Shapes come first because the loops below index have by the size of want.
    if (shape(*want) != shape(*have)) return "expected " + shape(*want) + ", got " + shape(*have);
    for (size_t r = 0; r < want->size(); ++r) {
      for (size_t c = 0; c < (*want)[r].size(); ++c) {
        if ((*want)[r][c] != (*have)[r][c]) {
          return "row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) +
                 ": expected " + escaped((*want)[r][c]) + ", got " + escaped((*have)[r][c]);
        }
      }
    }
  }
  // Also reached when both matrices hold the same elements: "[1 2]\n" and "[1  2]\n" part at index
  // 3, reported as byte 4.
  size_t at = 0;
  while (at < expected.size() && at < got.size() && expected[at] == got[at]) ++at;
  if (got.empty()) return "expected \"" + excerpt(expected, 0) + "\", got nothing";
  if (expected.empty()) return "expected nothing, got \"" + excerpt(got, 0) + "\"";
  return "byte " + std::to_string(at + 1) + ": expected \"" + excerpt(expected, at) + "\", got \"" +
         excerpt(got, at) + "\"";
}

}  // namespace mxcalc_cases
