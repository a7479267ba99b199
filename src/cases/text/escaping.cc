/*
 * Makes foreign text printable in two strengths: terminal_safe escapes control characters, while
 * escaped also doubles backslashes and writes high bytes in hex, which leaves plain ASCII. The
 * line helpers build on them: indented_lines passes each line through terminal_safe and text_tail
 * through escaped, while one_line joins lines and escapes nothing.
 */
#include "cases/text/escaping.h"

#include <algorithm>

namespace mxcalc_cases {

namespace {

void hex_escape(unsigned char c, std::string* out) {
  const char* hex = "0123456789abcdef";
  *out += "\\x";
  *out += hex[c >> 4];
  *out += hex[c & 15];
}

}  // namespace

std::string terminal_safe(std::string_view text, bool keep_newlines) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    // Newline, tab, CR and ESC are tested ahead of the general range below, which covers them too
    // and would write them as \xHH.
    if (c == '\n' && keep_newlines) {
      out += '\n';
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == 0x1b) {
      out += "\\e";
    } else if (c == 0xc2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      // U+0080-U+009F, the C1 controls (CSI among them) in UTF-8.
      hex_escape(c, &out);
      hex_escape(static_cast<unsigned char>(text[++i]), &out);
    } else if (c < 0x20 || c == 0x7f || (c >= 0x80 && c <= 0x9f)) {
      hex_escape(c, &out);  // a C0 control, DEL, or a lone C1 byte, which an 8-bit terminal obeys
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Newlines and spaces are dropped from the end in any mix, so "a\nb \n" becomes "a; b".
std::string one_line(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "; ";
    } else {
      out += c;
    }
  }
  return out;
}

// Doubling the backslash tells a real newline, written \n, from a backslash followed by n, written
// \\n.
std::string escaped(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\0')
      out += "\\0";
    else if (c == '\\')
      out += "\\\\";
    else if (c < 0x20 || c >= 0x7f) {
      const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string text_tail(std::string_view text, size_t lines) {
  constexpr size_t line_cap = 160;
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (text.empty() || lines == 0) return "";
  // Back from the end over `lines` line breaks.
  size_t start = text.size();
  bool at_break = false;
  // For "a\nb\nc\n" and 2 lines, the last newline is gone, start moves from 5 to the breaks at 3
  // and 1, and the text from 2 gives "b\nc\n".
  for (size_t n = 0; n < lines; ++n) {
    // At 0, start - 1 would wrap round to the largest size_t and the search would begin again from
    // the end.
    size_t newline = start == 0 ? std::string_view::npos : text.rfind('\n', start - 1);
    at_break = newline != std::string_view::npos;
    start = at_break ? newline : 0;
    if (!at_break) break;
  }
  if (at_break) ++start;
  std::string tail;
  while (start <= text.size()) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    tail += escaped(line.substr(0, line_cap)) + (line.size() > line_cap ? "..." : "") + "\n";
    start = end + 1;
  }
  return tail;
}

std::string indented_lines(std::string_view text, std::string_view mark) {
  std::string out;
  size_t at = 0;
  // With < a final newline adds no empty line, and empty text gives an empty result.
  while (at < text.size()) {
    size_t end = std::min(text.find('\n', at), text.size());
    out += std::string(mark) + terminal_safe(text.substr(at, end - at)) + "\n";
    at = end + 1;
  }
  return out;
}

}  // namespace mxcalc_cases
