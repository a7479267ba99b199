// System V IPC objects (message queues, semaphore sets, shared memory): a
// run without the box shares the system's, and what it makes outlives it
// unless removed. Linux lists them in /proc/sysvipc; elsewhere the list is
// empty.
#pragma once

#include <sys/types.h>

#include <vector>

namespace mxcalc_cases {

struct ipc_object {
  enum class kind { queue, semaphores, memory };
  kind what = kind::queue;
  int id = 0;
  uid_t owner = 0, creator = 0;
};

// Every object of this process's IPC namespace.
std::vector<ipc_object> list_ipc_objects();

// Removes each object that uid made or owns.
void remove_ipc_objects_of(uid_t uid);

// Removes each object that uid made or owns and that before does not hold.
void remove_new_ipc_objects(uid_t uid, const std::vector<ipc_object>& before);

}  // namespace mxcalc_cases
