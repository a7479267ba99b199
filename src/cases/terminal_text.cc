/*
 * Turns control characters into visible backslash escapes in one pass over the bytes, with
 * hex_escape for those that have no short form.
 */
#include "cases/terminal_text.h"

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
  // A lower bound, as an escape is longer than the byte it replaces.
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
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
    } else if (c < 0x20 || c == 0x7f) {
      hex_escape(c, &out);
    } else if (c == 0xc2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      // U+0080-U+009F, the C1 controls (CSI among them) in UTF-8.
      hex_escape(c, &out);
      // Takes the second byte of the pair here; left to the next turn it would count as a lone C1
      // byte and be written twice.
      hex_escape(static_cast<unsigned char>(text[++i]), &out);
    } else if (c >= 0x80 && c <= 0x9f) {
      hex_escape(c, &out);  // a lone C1 byte, which an 8-bit terminal obeys
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace mxcalc_cases
