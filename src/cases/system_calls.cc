/*
 * Wraps the process and file calls that differ between systems behind one set of functions, with
 * one half for Linux and one for the rest. The limits act on the calling process itself. Outside
 * Linux the functions that set limits do nothing, and the two that return a result report true; a
 * path exchange that is not available fails with ENOSYS.
 */
#include "cases/system_calls.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <thread>

#if defined(__APPLE__)
#include <mach-o/dyld.h>
#include <stdio.h>
#endif

#if defined(__linux__)
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/syscall.h>

#include <cstddef>
#endif

namespace mxcalc_cases {

#if defined(__linux__)

void close_descriptors_from(int first) {
#if defined(SYS_close_range)
  if (syscall(SYS_close_range, first, UINT_MAX, 0) == 0) return;
#endif
  // Reached when the kernel lacks close_range or refuses it. Closing a number that is not open
  // just fails, which is harmless here.
  for (int fd = first; fd < 65536; ++fd) close(fd);
}

void make_undumpable() {
  prctl(PR_SET_DUMPABLE, 0);
}

void set_parent_death_signal(int sig) {
  prctl(PR_SET_PDEATHSIG, sig);
}

bool forbid_new_privileges() {
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0;
}

// Installs a seccomp filter under which memfd_create and shmget fail with EPERM while other native
// calls pass. It cannot be removed, and children and executed programs inherit it.
bool forbid_unlisted_memory() {
#if defined(__x86_64__)
  constexpr unsigned arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
  constexpr unsigned arch = AUDIT_ARCH_AARCH64;
#elif defined(__s390x__)
  constexpr unsigned arch = AUDIT_ARCH_S390X;
#else
  constexpr unsigned arch = 0;
#endif
  if (arch == 0) {
    errno = ENOSYS;
    return false;
  }
  constexpr unsigned deny = SECCOMP_RET_ERRNO | EPERM;
  // Call numbers mean something else under another architecture, so such calls are refused before
  // any number is compared.
  constexpr unsigned foreign = SECCOMP_RET_ERRNO | ENOSYS;
#if defined(__NR_shmget)
  constexpr unsigned shmget_nr = __NR_shmget;
#else
  // Repeating the memfd_create number keeps the filter the same length, so the jump offsets hold.
  constexpr unsigned shmget_nr = __NR_memfd_create;
#endif
  // The two numbers ending a jump say how many instructions to skip when it matches and when it
  // does not. Adding or moving an instruction means recounting them.
  sock_filter filter[] = {
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, arch, 1, 0),
    BPF_STMT(BPF_RET | BPF_K, foreign),
    BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#if defined(__x86_64__)
    // x32 system calls carry this bit on the same architecture.
    BPF_JUMP(BPF_JMP | BPF_JGE | BPF_K, 0x40000000, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, foreign),
#endif
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_memfd_create, 1, 0),
    BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, shmget_nr, 0, 1),
    BPF_STMT(BPF_RET | BPF_K, deny),
    BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
  };
  sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
  // Without privileges the kernel accepts a filter only after no_new_privs is set, so the order
  // matters.
  return forbid_new_privileges() && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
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

std::string self_executable() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  // readlink adds no terminator and cuts silently, so a result that fills the buffer counts as
  // failure.
  return n > 0 && static_cast<size_t>(n) < sizeof path ? std::string(path, static_cast<size_t>(n))
                                                       : std::string();
}

int usable_processors() {
  cpu_set_t set;
  // The affinity mask counts, not the machine: a process bound to 2 of 8 processors gets 2.
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) > 0 ? CPU_COUNT(&set) : 1;
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

#else

void close_descriptors_from(int first) {
  for (int fd = first; fd < 65536; ++fd) close(fd);
}

void make_undumpable() {}

void set_parent_death_signal(int) {}

bool forbid_new_privileges() {
  return true;
}

bool forbid_unlisted_memory() {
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

std::string self_executable() {
#if defined(__APPLE__)
  char path[4096];
  uint32_t size = sizeof path;
  if (_NSGetExecutablePath(path, &size) == 0) return path;
#endif
  return {};
}

int usable_processors() {
  // hardware_concurrency may return 0 when the count is unknown; the result is then 1.
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

#endif

}  // namespace mxcalc_cases
