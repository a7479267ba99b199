/*
 * Reads the kernel's tables of System V objects into one list, and removes from the system what a
 * given user made or owns. A removal takes a fresh list and spares the objects of an earlier
 * snapshot; with an empty snapshot it spares none of the user's. Where the tables are not read the
 * list is empty, so the removals do nothing.
 */
#include "cases/box/sysv_objects.h"

#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace mxcalc_cases {

namespace {

#if defined(__linux__)

// One table of /proc/sysvipc: a header naming the columns, then a line an
// object.
void read_table(const char* path, const char* id_column, ipc_object::kind what,
                std::vector<ipc_object>* list) {
  std::ifstream table(path);
  std::string line;
  // A table that cannot be read adds nothing, just as one without objects does.
  if (!std::getline(table, line)) return;
  std::istringstream header(line);
  std::vector<std::string> names;
  for (std::string name; header >> name;) names.push_back(name);
  // A name the header lacks gives names.size(), which the check below takes for a missing column.
  auto column = [&](const std::string& name) {
    return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
  };
  size_t id = column(id_column), uid = column("uid"), cuid = column("cuid");
  if (id == names.size() || uid == names.size() || cuid == names.size()) return;
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::vector<std::string> value;
    for (std::string v; fields >> v;) value.push_back(v);
    // Only a line with as many fields as the header is used, which keeps the three column indexes
    // within value.
    if (value.size() != names.size()) continue;
    ipc_object o;
    o.what = what;
    o.id = static_cast<int>(std::strtol(value[id].c_str(), nullptr, 10));
    o.owner = static_cast<uid_t>(std::strtoul(value[uid].c_str(), nullptr, 10));
    o.creator = static_cast<uid_t>(std::strtoul(value[cuid].c_str(), nullptr, 10));
    list->push_back(o);
  }
}

#endif

// The calls' results are dropped, so one object that is already gone or may not be removed does
// not stop the others.
void remove(const ipc_object& o) {
  switch (o.what) {
    case ipc_object::kind::queue:
      msgctl(o.id, IPC_RMID, nullptr);
      break;
    case ipc_object::kind::semaphores:
      // IPC_RMID ignores the semaphore number, 0 here, and removes the whole set.
      semctl(o.id, 0, IPC_RMID);
      break;
    case ipc_object::kind::memory:
      shmctl(o.id, IPC_RMID, nullptr);
      break;
  }
}

// Each kind numbers its objects apart: a queue and a memory segment can both have id 0, so the id
// alone does not tell them apart.
bool same(const ipc_object& a, const ipc_object& b) {
  return a.what == b.what && a.id == b.id;
}

}  // namespace

std::vector<ipc_object> list_ipc_objects() {
  std::vector<ipc_object> list;
#if defined(__linux__)
  read_table("/proc/sysvipc/msg", "msqid", ipc_object::kind::queue, &list);
  read_table("/proc/sysvipc/sem", "semid", ipc_object::kind::semaphores, &list);
  read_table("/proc/sysvipc/shm", "shmid", ipc_object::kind::memory, &list);
#endif
  return list;
}

void remove_ipc_objects_of(uid_t uid) {
  remove_new_ipc_objects(uid, {});
}

void remove_new_ipc_objects(uid_t uid, const std::vector<ipc_object>& before) {
  for (const ipc_object& o : list_ipc_objects()) {
    bool old =
        std::any_of(before.begin(), before.end(), [&](const ipc_object& b) { return same(o, b); });
    if (!old && (o.owner == uid || o.creator == uid)) remove(o);
  }
}

}  // namespace mxcalc_cases
