/*
 * Chooses advice by the name's extension first, whether or not such a file exists, and asks the
 * file system only about names that match no source kind.
 */
#include "cases/os/program_hints.h"

#include <sys/stat.h>

#include <filesystem>

namespace mxcalc_cases {

namespace {

struct source_kind {
  const char* extension;
  const char* what;
  const char* compiler;  // nullptr: run through an interpreter
};

// Extensions are compared exactly, so case counts: ".C" matches no row.
const source_kind sources[] = {
    {".c", "C source", "cc"},
    {".cc", "C++ source", "c++"},
    {".cpp", "C++ source", "c++"},
    {".cxx", "C++ source", "c++"},
    {".py", "a Python script", nullptr},
};

}  // namespace

std::string program_hint(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path path(name);
  std::string file = path.filename().string();
  for (const auto& s : sources) {
    if (path.extension() != s.extension) continue;
    if (s.compiler == nullptr) {
      return " (" + file + " is " + s.what + ": run it as python3 " + name + ")";
    }
    // For "src/solver.c" this is "solver": the suggested command compiles the full path but puts
    // the program in the working folder, where ./solver finds it.
    std::string program = path.stem().string();
    return " (" + file + " is " + s.what + ": compile it first, e.g. " + s.compiler + " -O2 -o " +
           program + " " + name + ", then check ./" + program + ")";
  }
  struct stat st {};
  // A name with a slash is not searched for in PATH, so a missing "./" cannot be its trouble.
  if (name.find('/') == std::string::npos && stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    return " (did you mean ./" + name + "?)";
  }
  return "";
}

}  // namespace mxcalc_cases
