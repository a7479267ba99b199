// What a run's processes are kept from, where the system offers it (Linux);
// elsewhere each call does nothing.
#pragma once

#include <string>
#include <vector>

namespace mxcalc_cases {

// Closes every descriptor from first on.
void close_descriptors_from(int first);

// Keeps processes of the same user from tracing this one or opening its
// descriptors through /proc.
void make_undumpable();

// The box's system-call filter: refuses, with EPERM, the calls that hold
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

// Sets no_new_privs: no exec can gain privileges. False with errno.
bool forbid_new_privileges();

// Sends sig to this process when its parent ends (0: nothing), Linux only.
void set_parent_death_signal(int sig);

// Swaps two paths in one step (both must exist); false with errno where the
// system cannot.
bool exchange_paths(const std::string& a, const std::string& b);

// The path of this executable, or empty.
std::string self_executable();

// How many processors this process may run on (at least 1).
int usable_processors();

}  // namespace mxcalc_cases
