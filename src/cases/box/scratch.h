// The folder a check's runs keep their files in (inputs' copies, working
// folders), private to the check.
#pragma once

#include <string>

namespace mxcalc_cases {

// Where the runs' files go; removed on every way out but SIGKILL, and by
// the janitor then.
struct scratch_dir {
  std::string path;  // empty until made
  int janitor = -1;  // janitor.h: removes it even when this process is killed
  scratch_dir() = default;
  ~scratch_dir();
  // Makes the folder (under TMPDIR, else /tmp); false with errno. Its
  // janitor is to start right after: a SIGKILL between the two leaves it.
  bool make();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;
};

}  // namespace mxcalc_cases
