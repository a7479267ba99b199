// What the init does to the program's process between fork and exec: a
// session of its own, a fresh keyring, the limits, the run's own identity,
// no capabilities and no new privileges, the system-call filter. Each step is
// checked; the first that fails is named, and the program is not started.
#pragma once

#include "cases/box/call_filter.h"

namespace mxcalc_cases {

enum class confine_step {
  none,
  session,       // setsid: no controlling terminal, a group of its own
  keyring,       // a session keyring of its own, not the checker's
  limits,        // setrlimit
  bounding_set,  // the capability bounding set emptied
  groups,        // setgroups: no supplementary groups
  group_id,      // setresgid
  user_id,       // setresuid
  capabilities,  // effective, permitted, inheritable and ambient emptied
  no_new_privs,
  seccomp,
  exec,
};

// "setresuid", "capabilities", ...: the step as messages name it.
const char* step_name(confine_step step);

struct confinement {
  long long cpu_seconds = 0;   // RLIMIT_CPU, whole seconds
  long long memory_bytes = 0;  // 0: no limit
  long long file_bytes = 0;
  long processes = 0;
  long open_files = 0;                  // RLIMIT_NOFILE; 0: as inherited
  long uid = 0;                         // the run's user and group; 0: as the init is
  const call_filter* filter = nullptr;  // installed last; nullptr: none
};

// Applies c to the calling process in order; returns the first step that
// failed (errno set), or confine_step::none.
confine_step confine(const confinement& c);

// Whether the calling process holds no capability in its effective,
// permitted, inheritable and ambient sets, and (bounding_set_too) can never
// gain one: its bounding set is empty. An unprivileged process cannot empty
// that set; no_new_privs keeps it from gaining what the set still names.
bool holds_no_capability(bool bounding_set_too);

}  // namespace mxcalc_cases
