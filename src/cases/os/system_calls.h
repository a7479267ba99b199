// What a run's processes are kept from, where the system offers it (Linux);
// elsewhere each call does nothing.
#pragma once

#include <string>

namespace mxcalc_cases {

// Closes every descriptor from first on.
void close_descriptors_from(int first);

// Keeps processes of the same user from tracing this one or opening its
// descriptors through /proc.
void make_undumpable();

// Sets no_new_privs: no exec can gain privileges. False with errno.
bool forbid_new_privileges();

// Sends sig to this process when its parent ends (0: nothing), Linux only.
void set_parent_death_signal(int sig);

// Swaps two paths in one step (both must exist); false with errno where the
// system cannot.
bool exchange_paths(const std::string& a, const std::string& b);

// The path of this executable, or empty.
std::string self_executable();

// What keeps new namespaces (and so a sandbox) from being made here, as a
// cause a user can act on, or empty where nothing is known: /proc not
// mounted, a chroot, user namespaces turned off. Linux only.
std::string namespace_obstacle();

// The local date and time, "2027-01-02 10:04:59".
std::string local_time_now();

// How many processors this process may run on (at least 1).
int usable_processors();

}  // namespace mxcalc_cases
