// Text that came from outside (file, program and argument names, messages,
// a program's output, the lines of a set's files), made printable: for a
// terminal, where a control character could move the cursor, forge a line
// or write the clipboard, and for messages and reports.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mxcalc_cases {

// text with every control character (C0, DEL and C1, the newline too
// unless keep_newlines) written as an escape: \t, \n, \r, \e or \xHH.
// Other bytes, UTF-8 included, stay as they are.
std::string terminal_safe(std::string_view text, bool keep_newlines = false);

// text made printable as terminal_safe makes it, a line at a time, each
// after mark and ended by a newline: an output or an instance shown whole.
std::string indented_lines(std::string_view text, std::string_view mark);

// Text with CR, NUL, other control and high bytes made visible.
std::string escaped(std::string_view text);

// Text for one line of a message: its last line ends dropped, the others
// written as "; ".
std::string one_line(std::string_view text);

// The last lines of a program's standard error, escaped, at most `lines`
// lines of at most 160 bytes each; empty for empty text.
std::string text_tail(std::string_view text, size_t lines);

}  // namespace mxcalc_cases
