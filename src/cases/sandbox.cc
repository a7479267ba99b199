/*
 * Builds bwrap's command line and finds bwrap itself. bwrap carries out its mount options in the
 * order given, so the order here matters: first the read-only root, then covers over the hidden
 * paths, then a fresh /tmp and /run, then the files bound below /run, which is made read-only
 * last.
 */
#include "cases/sandbox.h"

#include <filesystem>

#include "cases/runner.h"

namespace mxcalc_cases {

// The slash check keeps a mere common prefix out: "/a/bc" is not inside "/a/b".
bool path_inside(const std::string& path, const std::string& dir) {
  return path == dir || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                         path[dir.size()] == '/');
}

// The number keeps equal base names apart: k = 2 with "/data/in.txt" gives
// "/run/mxcalc-cases/2/in.txt".
std::string box_path(size_t k, const std::string& host_path) {
  std::string name = std::filesystem::path(host_path).filename().string();
  if (name.empty() || name == "." || name == "..") name = "file";
  return std::string(box_run_dir) + "/" + std::to_string(k) + "/" + name;
}

std::vector<std::string> bwrap_arguments(const box_plan& plan, int first_fd) {
  std::vector<std::string> a{plan.bwrap};
  if (plan.as_root) {
    // The init keeps only what it needs to start the program as another
    // user and to end every process of the box.
    a.insert(a.end(), {"--cap-drop", "ALL", "--cap-add", "CAP_SETUID", "--cap-add", "CAP_SETGID",
                       "--cap-add", "CAP_KILL"});
  } else {
    // --disable-userns keeps the box from making further user namespaces; bwrap accepts it only
    // together with --unshare-user.
    a.insert(a.end(), {"--unshare-user", "--disable-userns"});
  }
  a.insert(a.end(), {"--unshare-pid",
                     "--unshare-net",
                     "--unshare-ipc",
                     "--unshare-uts",
                     "--unshare-cgroup-try",
                     "--die-with-parent",
                     "--as-pid-1",
                     "--new-session",
                     "--clearenv",
                     "--setenv",
                     "PATH",
                     "/usr/local/bin:/usr/bin:/bin",
                     "--setenv",
                     "HOME",
                     "/tmp",
                     "--setenv",
                     "LANG",
                     "C.UTF-8",
                     "--ro-bind",
                     "/",
                     "/",
                     "--proc",
                     "/proc",
                     "--dev",
                     "/dev",
                     "--remount-ro",
                     "/dev"});
  // /tmp and /run are covered whole below; other paths one by one.
  for (const std::string& path : plan.hidden) {
    // The box has its own /proc and /dev by now, so the host's files there are out of view
    // already.
    if (path_inside(path, "/tmp") || path_inside(path, "/run") || path_inside(path, "/proc") ||
        path_inside(path, "/dev")) {
      continue;
    }
    std::error_code error;
    // A folder becomes an empty read-only one and a file reads as /dev/null. A path that does not
    // exist is skipped, since no mount point could be made for it in the read-only root.
    if (std::filesystem::is_directory(path, error)) {
      a.insert(a.end(), {"--tmpfs", path, "--remount-ro", path});
    } else if (std::filesystem::exists(path, error)) {
      a.insert(a.end(), {"--ro-bind", "/dev/null", path});
    }
  }
  // --perms and --size apply only to the next mount, so to /tmp and not to /run. Mode 1777 lets
  // the program write there when it runs as another user.
  a.insert(a.end(), {"--perms", "1777", "--size", std::to_string(plan.tmp_bytes), "--tmpfs", "/tmp",
                     "--tmpfs", "/run"});
  for (size_t k = 0; k < plan.bind_fds.size(); ++k) {
    a.insert(a.end(), {"--ro-bind-fd", std::to_string(first_fd + static_cast<int>(k)),
                       plan.bind_targets[k]});
  }
  // Only now, because bwrap has to create the bindings' folders in /run first.
  a.insert(a.end(), {"--remount-ro", "/run", "--chdir", "/tmp", "--"});
  return a;
}

std::string find_bwrap() {
  std::string path, error;
  return find_program("bwrap", &path, &error) ? path : std::string();
}

}  // namespace mxcalc_cases
