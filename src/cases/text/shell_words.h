// Lines a user can paste into a POSIX shell.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mxcalc_cases {

// A word for a POSIX shell, and the line that runs program on input by hand.
std::string shell_word(const std::string& word);
// The words as one line, each a shell word.
std::string shell_line(const std::vector<std::string>& words);
std::string reproduce_line(const std::vector<std::string>& program,
                           const std::filesystem::path& input);

}  // namespace mxcalc_cases
