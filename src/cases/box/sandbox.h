// The box a checked program runs in, made by bubblewrap: a read-only view of
// the system folders and of the folders the check shows (the program's, its
// arguments' files', --allow), with the set, the scratch files, the reports
// and every solver covered even there; an empty size-limited /tmp as its
// working folder and HOME; its own PID, user, network, IPC and UTS
// namespaces; a short fixed environment; and mxcalc-cases-init as PID 1.
#pragma once

#include <string>
#include <vector>

namespace mxcalc_cases {

// Where the box shows its init.
inline constexpr const char* box_init_path = "/run/mxcalc-cases/init";

// The system folders every box shows read-only (a link among them stays a
// link); nothing else of the host is shown unless the check names it.
inline constexpr const char* system_folders[] = {"/usr",   "/bin",   "/sbin",   "/lib",
                                                 "/lib32", "/lib64", "/libx32", "/etc"};

// Folders no box shows, even inside a shown folder, unless shown themselves:
// the host's own, and other users' homes (each folder of /home).
inline constexpr const char* unshown_folders[] = {"/root",  "/var", "/srv", "/mnt",
                                                  "/media", "/run", "/tmp", "/home"};

struct box_plan {
  std::string bwrap;                // the bwrap program
  std::vector<std::string> shown;   // absolute folders (or files) shown read-only at their paths
  std::vector<std::string> hidden;  // absolute paths covered wherever they are shown
  long long tmp_bytes = 0;          // the size of the box's /tmp
  // As root, bubblewrap runs privileged, without a user namespace, and the
  // init starts the program as another user; otherwise the box has a user
  // namespace of its own.
  bool as_root = false;
  int init_fd = -1;  // the init, bound read-only at box_init_path
  // A folder shown writable at its path and made the working folder (a
  // build's copy of the sources); empty: the box's /tmp is.
  std::string writable;
};

// bwrap's arguments up to and including "--", for a bwrap that holds the
// init as descriptor init_fd; what follows is box_init_path and its arguments.
std::vector<std::string> bwrap_arguments(const box_plan& plan, int init_fd);

// What the box shows for a file the program or an argument names: its
// folder, or the file alone where the folder is the root or one that no box
// shows (the file /tmp/solver shows /tmp/solver, not the host's /tmp).
std::string shown_for(const std::string& file);

// Where bubblewrap is, as execvp would find it, or empty.
std::string find_bwrap();

}  // namespace mxcalc_cases
