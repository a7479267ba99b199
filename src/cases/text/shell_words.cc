/*
 * Builds command lines for a POSIX shell by quoting each word on its own and joining the words
 * with spaces.
 */
#include "cases/text/shell_words.h"

namespace mxcalc_cases {

namespace fs = std::filesystem;

// A word for a POSIX shell: as it is when it is plain, else single-quoted.
std::string shell_word(const std::string& word) {
  // An empty word needs quotes, '', or the shell would drop it.
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789_./=:,+-@%") == std::string::npos) {
    return word;
  }
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so a quote closes them, adds \' and opens them
  // again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string shell_line(const std::vector<std::string>& words) {
  std::string line;
  for (const auto& word : words) {
    if (!line.empty()) line += ' ';
    line += shell_word(word);
  }
  return line;
}

std::string reproduce_line(const std::vector<std::string>& program, const fs::path& input) {
  std::string line = shell_line(program);
  line += " < ";
  line += shell_word(input.string());
  return line;
}

}  // namespace mxcalc_cases
