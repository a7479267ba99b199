// The box a checked program runs in, made by bubblewrap: a read-only view of
// the file system without the set, the scratch files and the reports; an
// empty size-limited /tmp as its working folder and HOME; its own PID, user,
// network, IPC and UTS namespaces; a short fixed environment; and
// mxcalc-cases' own init as PID 1.
#pragma once

#include <string>
#include <vector>

namespace mxcalc_cases {

// Where the box shows the init, the program and the files its arguments name.
inline constexpr const char* box_run_dir = "/run/mxcalc-cases";

struct box_plan {
  std::string bwrap;                // the bwrap program
  std::vector<std::string> hidden;  // absolute paths to cover
  long long tmp_bytes = 0;          // the size of the box's /tmp
  // As root, bubblewrap runs privileged, without a user namespace, and the
  // init starts the program as another user; otherwise the box has a user
  // namespace of its own.
  bool as_root = false;
  // Descriptors bound read-only into the box, and where: the init first,
  // then the program, then each argument's file.
  std::vector<int> bind_fds;
  std::vector<std::string> bind_targets;
};

// bwrap's arguments up to and including "--", for a bwrap that holds
// bind_fds[k] as descriptor first_fd + k; what follows is the init's path in
// the box (bind_targets[0]) and its arguments.
std::vector<std::string> bwrap_arguments(const box_plan& plan, int first_fd);

// The path in the box for a file bound into it: the k-th binding keeps its
// base name, each in a folder of its own.
std::string box_path(size_t k, const std::string& host_path);

// Whether path is dir or lies below it (both absolute, without links).
bool path_inside(const std::string& path, const std::string& dir);

// Where bubblewrap is, as execvp would find it, or empty.
std::string find_bwrap();

}  // namespace mxcalc_cases
