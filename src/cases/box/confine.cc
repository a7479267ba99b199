/*
 * Takes privileges and resources away from the calling process step by step, stopping at the first
 * step that fails. confine orders the steps so that each still has the rights it needs: limits and
 * bounding set, then the identity, the keyring, the capabilities and no_new_privs, with the
 * system-call filter at the end. The Linux code reads identity and capabilities back after
 * changing them. Elsewhere the capability and keyring steps do nothing and report success.
 */
#include "cases/box/confine.h"

#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "cases/os/system_calls.h"

#if defined(__linux__)
#include <linux/capability.h>
#include <linux/keyctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

namespace mxcalc_cases {

const char* step_name(confine_step step) {
  switch (step) {
    case confine_step::none:
      return "none";
    case confine_step::session:
      return "setsid";
    case confine_step::keyring:
      return "a keyring of its own";
    case confine_step::limits:
      return "setrlimit";
    case confine_step::bounding_set:
      return "the capability bounding set";
    case confine_step::groups:
      return "setgroups";
    case confine_step::group_id:
      return "setresgid";
    case confine_step::user_id:
      return "setresuid";
    case confine_step::capabilities:
      return "the capabilities";
    case confine_step::no_new_privs:
      return "no_new_privs";
    case confine_step::seccomp:
      return "seccomp";
    case confine_step::exec:
      return "exec";
  }
  return "?";
}

namespace {

bool set_limit(int resource, long long value) {
  rlimit limit{static_cast<rlim_t>(value), static_cast<rlim_t>(value)};
  return setrlimit(resource, &limit) == 0;
}

// Runs before the identity changes, as raising a hard limit above the inherited one takes
// privilege. With cpu_seconds 10 the soft limit is 10 and the hard one 11; a 0 in the other fields
// leaves what was inherited.
bool set_limits(const confinement& c) {
  auto cpu = static_cast<rlim_t>(c.cpu_seconds);
  rlimit cpu_limit{cpu, cpu + 1};  // SIGXCPU first, then SIGKILL
  return setrlimit(RLIMIT_CPU, &cpu_limit) == 0 &&
         (c.memory_bytes <= 0 || set_limit(RLIMIT_AS, c.memory_bytes)) &&
         (c.file_bytes <= 0 || set_limit(RLIMIT_FSIZE, c.file_bytes)) &&
         (c.processes <= 0 || set_limit(RLIMIT_NPROC, c.processes)) &&
         (c.open_files <= 0 || set_limit(RLIMIT_NOFILE, c.open_files)) && set_limit(RLIMIT_CORE, 0);
}

#if defined(__linux__)

// The highest capability number the kernel knows: the bounding set's
// queries fail with EINVAL beyond it.
int last_capability() {
  int cap = 0;
  while (cap < 64 && prctl(PR_CAPBSET_READ, cap + 1, 0, 0, 0) >= 0) ++cap;
  return cap;
}

// Every permitted capability, in one word of bits.
unsigned long long permitted_capabilities() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  // If the kernel does not answer, all bits are set: the process counts as privileged, and the
  // stricter path is taken.
  if (syscall(SYS_capget, &header, data) != 0) return ~0ull;
  // The kernel gives the set as two words of 32 bits: capability 33 is bit 1 of data[1] and
  // becomes bit 33 here.
  return data[0].permitted | static_cast<unsigned long long>(data[1].permitted) << 32;
}

// A process that permits itself nothing cannot empty its bounding set, nor
// needs to: with no_new_privs no exec gives it anything in that set.
bool empty_bounding_set() {
  if (permitted_capabilities() == 0) return true;
  for (int cap = 0, last = last_capability(); cap <= last; ++cap) {
    int held = prctl(PR_CAPBSET_READ, cap, 0, 0, 0);
    // Only what is held is dropped, since a drop needs CAP_SETPCAP even for a capability that is
    // already gone.
    if (held < 0 || (held == 1 && prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0)) return false;
  }
  return true;
}

bool drop_capabilities(bool bounding_set_too) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capset, &header, data) != 0) return false;
  if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL)
    return false;
  if (holds_no_capability(bounding_set_too)) return true;
  errno = EPERM;
  return false;
}

// A new anonymous session keyring: the keys of the checker's session are
// out of reach. A kernel without keys has none to protect.
bool own_keyring() {
  return syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, nullptr) >= 0 || errno == ENOSYS;
}

bool set_identity(uid_t id, confine_step* failed) {
  // Groups go first and the user last: setgroups and setresgid need rights that leaving uid 0
  // takes away.
  if (setgroups(0, nullptr) != 0) {
    *failed = confine_step::groups;
  } else if (setresgid(id, id, id) != 0) {
    *failed = confine_step::group_id;
  } else if (setresuid(id, id, id) != 0) {
    *failed = confine_step::user_id;
  } else {
    // A saved id left at the old value would let the program switch back, so all six ids are read
    // again. A mismatch sets no errno by itself, hence the EPERM below.
    uid_t r = 0, e = 0, s = 0;
    gid_t gr = 0, ge = 0, gs = 0;
    if (getresuid(&r, &e, &s) == 0 && getresgid(&gr, &ge, &gs) == 0 && r == id && e == id &&
        s == id && gr == id && ge == id && gs == id) {
      return true;
    }
    errno = EPERM;
    *failed = confine_step::user_id;
  }
  return false;
}

#else

unsigned long long permitted_capabilities() {
  return geteuid() == 0 ? ~0ull : 0;
}
bool empty_bounding_set() {
  return true;
}
bool drop_capabilities(bool) {
  return true;
}
bool own_keyring() {
  return true;
}

bool set_identity(uid_t id, confine_step* failed) {
  if (setgroups(0, nullptr) != 0) {
    *failed = confine_step::groups;
  } else if (setgid(id) != 0) {
    *failed = confine_step::group_id;
  } else if (setuid(id) != 0) {
    *failed = confine_step::user_id;
  } else {
    return true;
  }
  return false;
}

#endif

}  // namespace

#if defined(__linux__)

bool holds_no_capability(bool bounding_set_too) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (const auto& d : data) {
    if (d.effective != 0 || d.permitted != 0 || d.inheritable != 0) return false;
  }
  for (int cap = 0, last = last_capability(); cap <= last; ++cap) {
    if (bounding_set_too && prctl(PR_CAPBSET_READ, cap, 0, 0, 0) != 0) return false;
    int ambient = prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_IS_SET, cap, 0, 0);
    // EINVAL comes from a kernel that does not know the ambient set, so nothing is held there;
    // another failure counts as held.
    if (ambient != 0 && !(ambient < 0 && errno == EINVAL)) return false;
  }
  return true;
}

#else

bool holds_no_capability(bool) {
  return geteuid() != 0;
}

#endif

confine_step confine(const confinement& c) {
  confine_step failed = confine_step::none;
  // setsid fails for a process group leader, so confine has to run in a forked child that does not
  // lead a group.
  if (setsid() < 0) return confine_step::session;
  if (!set_limits(c)) return confine_step::limits;
  // The bounding set goes while the process may still change it.
  bool privileged = permitted_capabilities() != 0;
  // privileged is taken before this because set_identity clears the permitted set when it leaves
  // uid 0: asked later, it would be false and the bounding set would go unchecked.
  if (!empty_bounding_set()) return confine_step::bounding_set;
  if (c.uid > 0 && !set_identity(static_cast<uid_t>(c.uid), &failed)) return failed;
  if (!own_keyring()) return confine_step::keyring;
  if (!drop_capabilities(privileged)) return confine_step::capabilities;
  if (!forbid_new_privileges()) return confine_step::no_new_privs;
  // The filter could refuse calls that the steps above make, so it comes after them. Without
  // capabilities the kernel accepts a filter only once no_new_privs is set.
  if (c.filter != nullptr && !install_call_filter(*c.filter)) return confine_step::seccomp;
  return confine_step::none;
}

}  // namespace mxcalc_cases
