#include "cases/box/call_filter.h"

#include <cerrno>
#include <string>

#include "cases/os/descriptors.h"
#include "cases/os/system_calls.h"

#if defined(__linux__)
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>
#if defined(MXCALC_HAVE_SECCOMP)
#include <seccomp.h>
#endif
#endif

namespace mxcalc_cases {

#if defined(__linux__)

#if defined(MXCALC_HAVE_SECCOMP)

namespace {

// The namespaces a process may not make: one of its own user namespace
// would let it mount a tmpfs no limit of the run sees.
constexpr unsigned long long namespace_flags = CLONE_NEWNS | CLONE_NEWUTS | CLONE_NEWIPC |
                                               CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET |
                                               CLONE_NEWCGROUP
#if defined(CLONE_NEWTIME)
                                               | CLONE_NEWTIME
#endif
    ;

bool add_rules(scmp_filter_ctx filter) {
  // Each holds kernel memory that no solver needs and that a limit may not
  // see: shared and anonymous files, message queues, io_uring's rings,
  // keys, userfaultfd's and perf's buffers, BPF maps, namespaces.
  static const char* const refused[] = {
      "memfd_create",      "shmget",  "msgget",      "io_uring_setup", "io_uring_enter",
      "io_uring_register", "add_key", "request_key", "keyctl",         "userfaultfd",
      "perf_event_open",   "bpf",     "unshare",     "setns",
  };
  for (const char* name : refused) {
    int nr = seccomp_syscall_resolve_name(name);
    // A call this architecture lacks needs no rule.
    if (nr != __NR_SCMP_ERROR && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), nr, 0) != 0) {
      return false;
    }
  }
  // clone's flags are an argument (the second on s390x); clone3's lie in
  // memory a filter cannot read, so it is refused as unknown, and the C
  // library falls back to clone.
#if defined(__s390x__)
  constexpr unsigned flags_arg = 1;
#else
  constexpr unsigned flags_arg = 0;
#endif
  for (unsigned bit = 0; bit < 64; ++bit) {
    unsigned long long flag = 1ull << bit;
    if ((namespace_flags & flag) != 0 &&
        seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                         SCMP_CMP(flags_arg, SCMP_CMP_MASKED_EQ, flag, flag)) != 0) {
      return false;
    }
  }
  int clone3 = seccomp_syscall_resolve_name("clone3");
  return clone3 == __NR_SCMP_ERROR ||
         seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), clone3, 0) == 0;
}

}  // namespace

bool compile_call_filter(call_filter* compiled) {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  if (filter == nullptr) {
    errno = ENOMEM;
    return false;
  }
  // The calls of another architecture (x32's too) are unknown here.
  int failed = seccomp_attr_set(filter, SCMP_FLTATR_ACT_BADARCH, SCMP_ACT_ERRNO(ENOSYS));
  if (failed == 0 && !add_rules(filter)) failed = -EINVAL;
  // libseccomp 2.5 exports to a descriptor only: through a pipe, which
  // holds the few hundred bytes.
  int ends[2] = {-1, -1};
  if (failed == 0 && pipe(ends) != 0) failed = -errno;
  if (failed == 0) failed = seccomp_export_bpf(filter, ends[1]);
  seccomp_release(filter);
  if (ends[1] >= 0) close(ends[1]);
  compiled->program.clear();
  std::string bytes;
  if (failed == 0 && !read_to_end(ends[0], &bytes, 1 << 20)) failed = -errno;
  compiled->program.assign(bytes.begin(), bytes.end());
  if (ends[0] >= 0) close(ends[0]);
  if (failed == 0 &&
      (compiled->program.empty() || compiled->program.size() % sizeof(sock_filter))) {
    failed = -EINVAL;
  }
  if (failed != 0) errno = -failed;
  return failed == 0;
}

bool install_call_filter(const call_filter& filter) {
  sock_fprog program{
      static_cast<unsigned short>(filter.program.size() / sizeof(sock_filter)),
      reinterpret_cast<sock_filter*>(const_cast<unsigned char*>(filter.program.data()))};
  return forbid_new_privileges() && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

#else

// Built without libseccomp: a run that needs the filter is not started.
bool compile_call_filter(call_filter*) {
  errno = ENOSYS;
  return false;
}

bool install_call_filter(const call_filter&) {
  errno = ENOSYS;
  return false;
}

#endif

#else

bool compile_call_filter(call_filter* filter) {
  filter->program.clear();
  return true;
}

bool install_call_filter(const call_filter&) {
  return true;
}

#endif

}  // namespace mxcalc_cases
