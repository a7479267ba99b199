/*
 * Wraps the platform's own calls for restricting processes, swapping paths and asking about the
 * running system, with one set of definitions for Linux and one for other systems. Outside Linux
 * the process restrictions become no-ops, and queries without an answer return an empty string or
 * a minimum. namespace_obstacle tests for /proc first, because its later checks read files below
 * it.
 */
#include "cases/os/system_calls.h"

#include "cases/os/descriptors.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <thread>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#include <stdio.h>
#endif

#if defined(__linux__)
#include <fcntl.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <cstddef>
#endif

namespace mxcalc_cases {

std::string local_time_now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  char text[32] = "";
  // If the conversion fails, text stays empty and the caller gets an empty string.
  if (localtime_r(&now, &local) != nullptr) {
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  }
  return text;
}

#if defined(__linux__)

void close_descriptors_from(int first) {
#if defined(SYS_close_range)
  // The headers knowing the call does not mean the running kernel has it; when it fails, the loop
  // below closes one by one.
  if (syscall(SYS_close_range, first, UINT_MAX, 0) == 0) return;
#endif
  for (int fd = first; fd < 65536; ++fd) close(fd);
}

void make_undumpable() {
  prctl(PR_SET_DUMPABLE, 0);
}

// A forked child does not inherit this setting, and a parent that has already ended sends nothing,
// so the process concerned must set it itself while its parent lives.
void set_parent_death_signal(int sig) {
  prctl(PR_SET_PDEATHSIG, sig);
}

// Once set, the flag passes to children and through exec, and cannot be cleared.
bool forbid_new_privileges() {
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
}

bool exchange_paths(const std::string& a, const std::string& b) {
#if defined(SYS_renameat2)
  return syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(),
                 1 /* RENAME_EXCHANGE */) == 0;
#else
  errno = ENOSYS;
  return false;
#endif
}

std::string namespace_obstacle() {
  struct stat self {};
  if (stat("/proc/self", &self) != 0) {
    return "/proc is not mounted (mount it: mount -t proc proc /proc; a container needs it "
           "given)";
  }
  // Process 1's root is the system's (root may look): another / here is a
  // chroot, where the kernel makes no user namespaces. A user sees one by
  // its mounts instead: a chroot into a plain folder has none at "/".
  struct stat root {
  }, first{};
  // Without the right to look at process 1's root the second stat fails, other_root stays false
  // and the mount table decides.
  bool other_root = stat("/", &root) == 0 && stat("/proc/1/root/", &first) == 0 &&
                    (root.st_dev != first.st_dev || root.st_ino != first.st_ino);
  std::string mounts;
  // A table that cannot be read, or is larger than 4 MiB, leaves other_root false, so no chroot is
  // reported.
  if (!other_root && read_whole_file("/proc/self/mountinfo", &mounts, 1 << 22)) {
    // Each line: ID PARENT MAJOR:MINOR ROOT MOUNT-POINT ...
    bool root_mounted = false;
    size_t at = 0;
    while (at < mounts.size() && !root_mounted) {
      size_t end = std::min(mounts.find('\n', at), mounts.size());
      std::string line = mounts.substr(at, end - at);
      size_t field = 0, pos = 0;
      // Skips four fields: in "22 1 8:1 / / rw" pos moves to 3, 5, 9 and then 11, the start of the
      // mount point.
      while (field < 4 && pos != std::string::npos) {
        pos = line.find(' ', pos);
        if (pos != std::string::npos) ++pos;
        ++field;
      }
      // The space after the slash rules out deeper mount points such as "/proc".
      root_mounted = pos != std::string::npos && line.compare(pos, 2, "/ ") == 0;
      at = end + 1;
    }
    // An empty table proves nothing; only one with entries but none at "/" counts as a chroot.
    other_root = !mounts.empty() && !root_mounted;
  }
  if (other_root) {
    return "this is a chroot, where the kernel makes no namespaces (check outside it, or in a "
           "container instead)";
  }
  char count[32] = "";
  int fd = open("/proc/sys/user/max_user_namespaces", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ssize_t n = read(fd, count, sizeof count - 1);
    close(fd);
    if (n > 0 && count[0] == '0' && (count[1] == '\n' || count[1] == '\0')) {
      return "user namespaces are turned off (/proc/sys/user/max_user_namespaces is 0; as root: "
             "sysctl user.max_user_namespaces=10000)";
    }
  }
  return "";
}

std::string self_executable() {
  char path[4096];
  // readlink adds no terminator and cuts a long path silently, so a result that fills the buffer
  // is treated as cut and dropped.
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  return n > 0 && static_cast<size_t>(n) < sizeof path ? std::string(path, static_cast<size_t>(n))
                                                       : std::string();
}

int usable_processors() {
  cpu_set_t set;
  // Counts the processors in the affinity mask, not the machine's: a process pinned to 2 of 16
  // gets 2.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

#else

void close_descriptors_from(int first) {
  for (int fd = first; fd < 65536; ++fd) close(fd);
}

void make_undumpable() {}

void set_parent_death_signal(int) {}

// Returns true so that a caller checking the result carries on where the flag does not exist.
bool forbid_new_privileges() {
  return true;
}

bool exchange_paths(const std::string& a, const std::string& b) {
#if defined(__APPLE__)
  return renamex_np(a.c_str(), b.c_str(), RENAME_SWAP) == 0;
#else
  (void)a;
  (void)b;
  errno = ENOSYS;
  return false;
#endif
}

std::string namespace_obstacle() {
  return "";
}

std::string self_executable() {
#if defined(__APPLE__)
  char path[4096];
  uint32_t size = sizeof path;
  // A non-zero result means the path does not fit the buffer, and the empty string is returned.
  if (_NSGetExecutablePath(path, &size) == 0) return path;
#endif
  return {};
}

int usable_processors() {
  // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

#endif

}  // namespace mxcalc_cases
