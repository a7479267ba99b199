// The folder a check's runs keep their files in (inputs' copies, working
// folders), private to the check.
#pragma once

#include <string>

namespace mxcalc_cases {

// Where the runs' files go; removed on every way out but SIGKILL.
struct scratch_dir {
  std::string path;
  int janitor = -1;  // janitor.h: removes it even when this process is killed
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;
};

}  // namespace mxcalc_cases
