/*
 * Makes a uniquely named temporary folder and, at the end of the object's life, removes it with
 * all it holds before closing the janitor's descriptor.
 */
#include "cases/box/scratch.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace mxcalc_cases {

namespace fs = std::filesystem;

bool scratch_dir::make() {
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp writes the chosen name over the X's, so the pattern is a string of its own; an empty
  // TMPDIR counts as unset.
  std::string pattern = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/mxcalc-cases-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return false;
  path = pattern;
  return true;
}

scratch_dir::~scratch_dir() {
  std::error_code ignored;
  if (!path.empty()) fs::remove_all(path, ignored);
  if (janitor >= 0) close(janitor);
}

}  // namespace mxcalc_cases
