// Text that came from outside (file, program and argument names, messages,
// the lines of a set's files) before it reaches a terminal: a control
// character could move the cursor, forge a line or write the clipboard.
#pragma once

#include <string>
#include <string_view>

namespace mxcalc_cases {

// text with every control character (C0, DEL and C1, the newline too
// unless keep_newlines) written as an escape: \t, \n, \r, \e or \xHH.
// Other bytes, UTF-8 included, stay as they are.
std::string terminal_safe(std::string_view text, bool keep_newlines = false);

}  // namespace mxcalc_cases
