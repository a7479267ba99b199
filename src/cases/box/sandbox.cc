#include "cases/box/sandbox.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "cases/box/runner.h"
#include "cases/os/paths.h"

namespace mxcalc_cases {

namespace fs = std::filesystem;

std::string shown_for(const std::string& file) {
  std::string folder = fs::path(file).parent_path().string();
  if (folder.empty() || folder == "/") return file;
  for (const char* unshown : unshown_folders) {
    if (folder == unshown) return file;
  }
  return folder;
}

namespace {

using arguments = std::vector<std::string>;

bool is_directory(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool inside_any(const std::string& path, const std::vector<std::string>& dirs) {
  return std::any_of(dirs.begin(), dirs.end(),
                     [&](const std::string& d) { return path_inside(path, d); });
}

void show_system_folders(arguments* a, std::vector<std::string>* visible) {
  for (const char* folder : system_folders) {
    struct stat st {};
    if (lstat(folder, &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      char target[4096];
      ssize_t n = readlink(folder, target, sizeof target - 1);
      if (n <= 0) continue;
      a->insert(a->end(), {"--symlink", std::string(target, static_cast<size_t>(n)), folder});
    } else if (S_ISDIR(st.st_mode)) {
      a->insert(a->end(), {"--ro-bind", folder, folder});
      visible->push_back(folder);
    }
  }
}

// The shown paths, parents first, each once: one inside a system folder or
// inside another shown folder is shown already (but below /tmp, which is
// the box's own).
std::vector<std::string> shown_paths(const box_plan& plan, const std::vector<std::string>& system) {
  std::vector<std::string> shown = plan.shown;
  std::sort(shown.begin(), shown.end());
  std::vector<std::string> kept;
  for (const std::string& p : shown) {
    if (inside_any(p, system) || inside_any(p, kept)) continue;
    kept.push_back(p);
  }
  return kept;
}

// The folders no box shows that a shown folder would show: each is covered,
// and what is shown inside it is shown again on top.
std::vector<std::string> unshown_in(const std::vector<std::string>& shown) {
  std::vector<std::string> roots;
  for (const char* unshown : unshown_folders) {
    if (std::string(unshown) == "/home") {
      std::error_code error;
      for (const auto& entry : fs::directory_iterator("/home", error)) {
        roots.push_back(entry.path().string());
      }
    } else if (std::string(unshown) != "/tmp") {
      roots.emplace_back(unshown);
    }
  }
  std::vector<std::string> covered;
  for (const std::string& root : roots) {
    bool visible = std::any_of(shown.begin(), shown.end(), [&](const std::string& s) {
      return s != root && path_inside(root, s);
    });
    if (visible && std::find(shown.begin(), shown.end(), root) == shown.end()) {
      covered.push_back(root);
    }
  }
  return covered;
}

// The folders above a shown path, made open to all as the host's usually are
// (bubblewrap would make them 0700, closed to a run's own uid).
void make_parents(const std::string& path, const std::vector<std::string>& system,
                  std::vector<std::string>* made, arguments* a) {
  std::vector<std::string> parents;
  for (fs::path p = fs::path(path).parent_path(); p != p.root_path(); p = p.parent_path()) {
    parents.push_back(p.string());
  }
  for (auto it = parents.rbegin(); it != parents.rend(); ++it) {
    if (*it == "/tmp" || inside_any(*it, system) ||
        std::find(made->begin(), made->end(), *it) != made->end()) {
      continue;
    }
    a->insert(a->end(), {"--perms", "0755", "--dir", *it});
    made->push_back(*it);
  }
}

// A shown folder. As root the program runs as a uid of its own, which a
// folder closed to others (a 0700 home) would keep out of it although the
// checking user reaches it: then the box shows its entries, each as it is,
// in an open folder at its path.
void show_folder(const std::string& path, bool as_root, arguments* a) {
  struct stat st {};
  if (!as_root || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      (st.st_mode & S_IXOTH) != 0) {
    a->insert(a->end(), {"--ro-bind", path, path});
    return;
  }
  a->insert(a->end(), {"--perms", "0755", "--dir", path});
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(path, error)) {
    std::string p = entry.path().string();
    struct stat e {};
    if (lstat(p.c_str(), &e) != 0) continue;
    if (S_ISLNK(e.st_mode)) {
      std::error_code ignored;
      a->insert(a->end(), {"--symlink", fs::read_symlink(p, ignored).string(), p});
    } else {
      a->insert(a->end(), {"--ro-bind", p, p});
    }
  }
}

}  // namespace

std::vector<std::string> bwrap_arguments(const box_plan& plan, int init_fd) {
  arguments a{plan.bwrap};
  if (plan.as_root) {
    // The init keeps only what it needs to start the program as another
    // user with no capability left, and to end every process of the box.
    a.insert(a.end(), {"--cap-drop", "ALL", "--cap-add", "CAP_SETUID", "--cap-add", "CAP_SETGID",
                       "--cap-add", "CAP_SETPCAP", "--cap-add", "CAP_KILL"});
  } else {
    a.insert(a.end(), {"--unshare-user", "--disable-userns"});
  }
  a.insert(a.end(), {"--unshare-pid", "--unshare-net", "--unshare-ipc", "--unshare-uts",
                     "--unshare-cgroup-try", "--die-with-parent", "--as-pid-1", "--new-session",
                     "--clearenv", "--setenv", "PATH", "/usr/local/bin:/usr/bin:/bin", "--setenv",
                     "HOME", "/tmp", "--setenv", "LANG", "C.UTF-8"});
  std::vector<std::string> system;
  show_system_folders(&a, &system);
  a.insert(a.end(), {"--proc", "/proc", "--dev", "/dev", "--remount-ro", "/dev", "--perms", "1777",
                     "--size", std::to_string(plan.tmp_bytes), "--tmpfs", "/tmp"});
  std::vector<std::string> shown = shown_paths(plan, system), made;
  for (const std::string& p : shown) {
    make_parents(p, system, &made, &a);
    show_folder(p, plan.as_root, &a);
  }
  std::vector<std::string> visible = system;
  visible.insert(visible.end(), shown.begin(), shown.end());
  std::vector<std::string> covers;
  for (const std::string& root : unshown_in(shown)) {
    a.insert(a.end(), {"--tmpfs", root});
    covers.push_back(root);
    for (const std::string& p : shown) {
      if (p != root && path_inside(p, root)) show_folder(p, plan.as_root, &a);
    }
  }
  for (const std::string& path : plan.hidden) {
    if (!inside_any(path, visible)) continue;
    std::error_code error;
    if (is_directory(path)) {
      a.insert(a.end(), {"--tmpfs", path});
      covers.push_back(path);
    } else if (fs::exists(path, error)) {
      a.insert(a.end(), {"--ro-bind", "/dev/null", path});
    }
  }
  // After the covers, so that it shows even where they are.
  if (!plan.writable.empty()) a.insert(a.end(), {"--bind", plan.writable, plan.writable});
  for (const std::string& c : covers) a.insert(a.end(), {"--remount-ro", c});
  a.insert(a.end(), {"--ro-bind-fd", std::to_string(init_fd), box_init_path, "--remount-ro", "/",
                     "--chdir", plan.writable.empty() ? "/tmp" : plan.writable, "--"});
  return a;
}

std::string find_bwrap() {
  std::string path, error;
  return find_program("bwrap", &path, &error) ? path : std::string();
}

}  // namespace mxcalc_cases
