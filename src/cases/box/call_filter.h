// The box's system-call filter (libseccomp's), the one place its policy is
// written.
#pragma once

#include <vector>

namespace mxcalc_cases {

// Refuses, with EPERM, the calls that hold
// kernel memory no solver needs (memfd_create, System V shared memory and
// message queues, io_uring, keys, userfaultfd, perf_event_open, bpf) and
// those that make or join namespaces; clone3 and the calls of any other
// architecture fail with ENOSYS. It is compiled once, where allocating is
// fine, and installed in the program's process, which must not allocate
// once its address-space limit is set.
struct call_filter {
  std::vector<unsigned char> program;  // the classic BPF instructions
};
// False with errno where it cannot be had (a build without libseccomp).
bool compile_call_filter(call_filter* filter);
// Sets no_new_privs and installs it; false with errno.
bool install_call_filter(const call_filter& filter);
}  // namespace mxcalc_cases
