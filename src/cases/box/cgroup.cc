/*
 * Finds a cgroup folder the process may write in, makes one cgroup per run below it, sets limits,
 * reads usage and removes the group again. A cgroup_place names the parent folders;
 * make_run_cgroup turns it into a run_cgroup, whose folders and open descriptors the joining,
 * reading and removing functions share. The kernel's text files are the only interface, so much of
 * the code parses small texts. Making comes first, then joining through the descriptors kept open,
 * and removal last, since it closes them. Folder names carry the maker's PID namespace and PID,
 * which lets a later process recognise and clear what an ended one left.
 */
#include "cases/box/cgroup.h"
#include "cases/os/descriptors.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace mxcalc_cases {

namespace {

// run_cgroup_name writes this prefix and parse_run_name requires it, so that only folders named
// this way are ever cleared as left over.
constexpr const char* name_prefix = "mxcalc-cases-";

// Empty parts are kept: "0::/a" split at ':' gives "0", "" and "/a", and an empty text gives one
// empty part. Callers therefore check sizes or contents.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (;;) {
    size_t end = text.find(separator, at);
    parts.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return parts;
    at = end + 1;
  }
}

// Compares whole words, so "cpu" is not found in "cpuacct,cpuset".
bool listed(const std::string& list, const std::string& word, char separator) {
  for (const std::string& w : split(list, separator)) {
    if (w == word) return true;
  }
  return false;
}

// mountinfo writes a blank, tab, newline or backslash in a path as \ooo.
std::string unescaped(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // Three characters must follow the backslash. "\040" gives 0*64 + 4*8 + 0 = 32, a blank;
    // anything not octal is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size()) {
      int value = 0;
      bool octal = true;
      for (size_t k = 1; k <= 3; ++k) {
        char c = field[i + k];
        octal = octal && c >= '0' && c <= '7';
        value = value * 8 + (c - '0');
      }
      if (octal) {
        out += static_cast<char>(value);
        i += 3;
        continue;
      }
    }
    out += field[i];
  }
  return out;
}

// A cgroup or /proc file's whole text (at most 64 KiB), or false.
bool read_small_file(const std::string& path, std::string* text) {
  return read_whole_file(path, text, 64u << 10);
}

// Writes a setting; an optional one may be missing (a kernel without it).
bool write_setting(const std::string& dir, const char* file, const std::string& value,
                   bool optional, std::string* error) {
  std::string path = dir + "/" + file;
  int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  // Only a missing file is forgiven. An optional setting that exists but cannot be opened or
  // written still fails.
  if (fd < 0 && optional && errno == ENOENT) return true;
  // A memory limit's write gives up with EINTR when a signal (SIGCHLD of an
  // earlier run) arrives while it reclaims.
  ssize_t n = fd >= 0 ? write_some(fd, value.data(), value.size()) : -1;
  bool ok = n == static_cast<ssize_t>(value.size());
  // Kept before close, which may change errno.
  int saved = errno;
  if (fd >= 0) close(fd);
  if (!ok) *error = "cannot write " + value + " to " + path + ": " + std::strerror(saved);
  return ok;
}

int open_file(const std::string& dir, const char* file, int flags, std::string* error) {
  std::string path = dir + "/" + file;
  int fd = open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) *error = "cannot open " + path + ": " + std::strerror(errno);
  return fd;
}

// -1 stands for both an unreadable file and a text without a leading number, such as "max"; the
// counts read here are not negative themselves.
long long read_number_file(const std::string& path) {
  std::string text;
  if (!read_small_file(path, &text)) return -1;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  return end != text.c_str() ? v : -1;
}

// Why dir cannot hold the runs' v2 cgroups, or empty.
std::string v2_unusable(const std::string& dir) {
  std::string controllers;
  if (!read_small_file(dir + "/cgroup.subtree_control", &controllers)) {
    return dir + " is not a cgroup v2 folder";
  }
  while (!controllers.empty() && controllers.back() == '\n') controllers.pop_back();
  // cgroup.subtree_control lists what the children get, not what the folder itself has. The
  // newline was stripped above because the last word would otherwise be "pids\n" and not match.
  for (const char* needed : {"memory", "pids"}) {
    if (!listed(controllers, needed, ' ')) {
      return "cgroup v2 at " + dir + " gives its children no " + needed + " controller";
    }
  }
  if (access(dir.c_str(), W_OK) != 0) return "cannot write in " + dir;
  return {};
}

// The inode number identifies the namespace; 0 where it cannot be read.
unsigned long long pid_namespace() {
  struct stat st {};
  return stat("/proc/self/ns/pid", &st) == 0 ? static_cast<unsigned long long>(st.st_ino) : 0;
}

// Reads "mxcalc-cases-NS-PID-N"; false for any other name.
bool parse_run_name(const std::string& name, unsigned long long* ns, long* pid) {
  if (name.rfind(name_prefix, 0) != 0) return false;
  unsigned long long n = 0;
  // Filled only if something follows the third number. "812-5-3" after the prefix converts three
  // fields and is accepted, while "812-5-3x" converts four and is refused.
  char tail = 0;
  return std::sscanf(name.c_str() + std::strlen(name_prefix), "%llu-%ld-%llu%c", ns, pid, &n,
                     &tail) == 3;
}

// cgroup.kill ends the whole group at once where the kernel has it. The signals below follow in
// either case, and a failed write is ignored for that reason.
void kill_members(const std::string& dir, cgroup_version version) {
  if (version == cgroup_version::v2) {
    std::string ignored;
    write_setting(dir, "cgroup.kill", "1", true, &ignored);
  }
  std::string text;
  if (!read_small_file(dir + "/cgroup.procs", &text)) return;
  std::istringstream in(text);
  for (long pid; in >> pid;) {
    // kill with 0 would signal this process's own group, and cgroup.procs shows 0 for a process
    // outside the reader's PID namespace.
    if (pid > 0) kill(static_cast<pid_t>(pid), SIGKILL);
  }
}

// The v1 order is relied on elsewhere: configure_v1 takes memory, pids and cpuacct by index, and
// read_cgroup_usage takes the first and last folder. With no version the list is empty and loops
// over it do nothing.
std::vector<std::string> folders_of(const cgroup_place& place) {
  if (place.version == cgroup_version::v2) return {place.v2};
  if (place.version == cgroup_version::v1) return {place.memory, place.pids, place.cpuacct};
  return {};
}

}  // namespace

const char* limits_name(cgroup_version version) {
  switch (version) {
    case cgroup_version::v2:
      return "cgroup v2";
    case cgroup_version::v1:
      return "cgroup v1";
    case cgroup_version::none:
      break;
  }
  return "per process";
}

// Joins two tables: self_cgroup gives the path within the hierarchy, mountinfo where that
// hierarchy is mounted. With path "/user/a", mount root "/user" and mount point "/mnt/memory" the
// result is "/mnt/memory/a". An empty controller asks for v2; an empty result means not found.
std::string own_cgroup_folder(const std::string& controller, const std::string& self_cgroup,
                              const std::string& mountinfo) {
  std::string own;
  bool found = false;
  for (const std::string& line : split(self_cgroup, '\n')) {
    size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    std::string id = line.substr(0, first), list = line.substr(first + 1, second - first - 1);
    // The v2 line reads "0::/path": number 0 and no controllers. A v1 line may name several, as in
    // "4:cpu,cpuacct:/path".
    bool match = controller.empty() ? id == "0" && list.empty() : listed(list, controller, ',');
    if (match) {
      own = line.substr(second + 1);
      found = true;
      break;
    }
  }
  if (!found || own.empty() || own[0] != '/') return {};
  for (const std::string& line : split(mountinfo, '\n')) {
    // A varying number of optional fields stands before this dash, so the filesystem type can only
    // be located from it. Root and mount point are fields 3 and 4 before it, counted from 0.
    size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::vector<std::string> before = split(line.substr(0, dash), ' ');
    std::vector<std::string> after = split(line.substr(dash + 3), ' ');
    if (before.size() < 5 || after.size() < 3) continue;
    bool match = controller.empty() ? after[0] == "cgroup2"
                                    : after[0] == "cgroup" && listed(after[2], controller, ',');
    if (!match) continue;
    std::string root = unescaped(before[3]), point = unescaped(before[4]);
    if (root == "/") return own == "/" ? point : point + own;
    if (own == root) return point;
    // The added slash keeps root "/user" from matching "/user2/a".
    if (own.rfind(root + "/", 0) == 0) return point + own.substr(root.size());
    return {};
  }
  return {};
}

cgroup_place find_cgroup_place(const std::string& given, const std::string& self_cgroup,
                               const std::string& mountinfo) {
  cgroup_place place;
  if (given == "off") {
    place.why_not = "cgroups turned off (--cgroup off)";
    return place;
  }
  // A folder named by the caller is tried as v2 only; if it is unusable, the reason is returned
  // and nothing else is searched.
  if (!given.empty() && given != "auto") {
    place.why_not = v2_unusable(given);
    if (place.why_not.empty()) {
      place.version = cgroup_version::v2;
      place.v2 = given;
    }
    return place;
  }
  std::string v2 = own_cgroup_folder("", self_cgroup, mountinfo);
  std::string v2_why = v2.empty() ? "no cgroup v2 of this process" : v2_unusable(v2);
  if (!v2.empty() && v2_why.empty()) {
    place.version = cgroup_version::v2;
    place.v2 = v2;
    return place;
  }
  std::string v1_why;
  std::string* folders[] = {&place.memory, &place.pids, &place.cpuacct};
  const char* controllers[] = {"memory", "pids", "cpuacct"};
  // Stops at the first reason, since v1 is used only if all three hierarchies are found and
  // writable.
  for (int i = 0; i < 3 && v1_why.empty(); ++i) {
    *folders[i] = own_cgroup_folder(controllers[i], self_cgroup, mountinfo);
    if (folders[i]->empty()) {
      v1_why = std::string("no cgroup v1 ") + controllers[i] + " hierarchy";
    } else if (access(folders[i]->c_str(), W_OK) != 0) {
      v1_why = "cannot write in " + *folders[i];
    }
  }
  if (v1_why.empty()) {
    place.version = cgroup_version::v1;
    return place;
  }
  // Drops the v1 folders the loop had already filled in before it failed.
  place = cgroup_place{};
  place.why_not = "no writable cgroup: " + v2_why + "; " + v1_why;
  return place;
}

cgroup_place find_cgroup_place(const std::string& given) {
  std::string self, mounts;
  if (given != "off" && (!read_small_file("/proc/self/cgroup", &self) ||
                         !read_small_file("/proc/self/mountinfo", &mounts))) {
    cgroup_place none;
    none.why_not = "no writable cgroup: this system shows no cgroups (/proc/self/cgroup)";
    // A folder given by name needs neither /proc text, so it can still be used when they cannot be
    // read.
    if (!given.empty() && given != "auto") return find_cgroup_place(given, "", "");
    return none;
  }
  return find_cgroup_place(given, self, mounts);
}

std::string run_cgroup_name(unsigned long n) {
  // Read once per process, whereas the PID is asked for on each call, so a forked child makes
  // names of its own.
  static const unsigned long long ns = pid_namespace();
  return name_prefix + std::to_string(ns) + "-" + std::to_string(getpid()) + "-" +
         std::to_string(n);
}

namespace {

// A limit of 0 or less is not written and leaves the kernel's setting in place. On failure,
// descriptors already opened stay in the group for the caller to close.
bool configure_v2(const std::string& dir, const cgroup_limits& limits, run_cgroup* group,
                  std::string* error) {
  if (limits.memory_bytes > 0 &&
      (!write_setting(dir, "memory.max", std::to_string(limits.memory_bytes), false, error) ||
       !write_setting(dir, "memory.swap.max", "0", true, error))) {
    return false;
  }
  if (limits.processes > 0 &&
      !write_setting(dir, "pids.max", std::to_string(limits.processes), false, error)) {
    return false;
  }
  int procs = open_file(dir, "cgroup.procs", O_WRONLY, error);
  if (procs < 0) return false;
  group->procs.push_back(procs);
  group->cpu = open_file(dir, "cpu.stat", O_RDONLY, error);
  group->memory = open_file(dir, "memory.current", O_RDONLY, error);
  return group->cpu >= 0 && group->memory >= 0;
}

bool configure_v1(const cgroup_limits& limits, run_cgroup* group, std::string* error) {
  const std::string &memory = group->dirs[0], &pids = group->dirs[1], &cpuacct = group->dirs[2];
  if (limits.memory_bytes > 0) {
    std::string bytes = std::to_string(limits.memory_bytes);
    // The limit first: memory and swap together may not be below it.
    if (!write_setting(memory, "memory.limit_in_bytes", bytes, false, error) ||
        !write_setting(memory, "memory.memsw.limit_in_bytes", bytes, true, error)) {
      return false;
    }
  }
  if (limits.processes > 0 &&
      !write_setting(pids, "pids.max", std::to_string(limits.processes), false, error)) {
    return false;
  }
  // Each v1 hierarchy is joined separately, hence one descriptor per folder.
  for (const std::string& dir : group->dirs) {
    int procs = open_file(dir, "cgroup.procs", O_WRONLY, error);
    if (procs < 0) return false;
    group->procs.push_back(procs);
  }
  group->cpu = open_file(cpuacct, "cpuacct.usage", O_RDONLY, error);
  group->memory = open_file(memory, "memory.usage_in_bytes", O_RDONLY, error);
  return group->cpu >= 0 && group->memory >= 0;
}

}  // namespace

// The folders must already exist and be listed in group->dirs, in the order of folders_of.
bool configure_run_cgroup(cgroup_version version, const cgroup_limits& limits, run_cgroup* group,
                          std::string* error) {
  group->version = version;
  return version == cgroup_version::v2 ? configure_v2(group->dirs[0], limits, group, error)
                                       : configure_v1(limits, group, error);
}

bool make_run_cgroup(const cgroup_place& place, const std::string& name,
                     const cgroup_limits& limits, run_cgroup* group, std::string* error) {
  *group = run_cgroup{};
  // Each folder is recorded as soon as it is made, so a failure further on removes exactly those
  // made so far.
  for (const std::string& parent : folders_of(place)) {
    std::string dir = parent + "/" + name;
    // One of this name is an earlier process's of the same number (PIDs
    // come round again), never this one's: what it holds is ended first.
    bool made = mkdir(dir.c_str(), 0755) == 0;
    if (!made && errno == EEXIST) {
      run_cgroup left;
      left.version = place.version;
      left.dirs = {dir};
      made = remove_run_cgroup(&left) && mkdir(dir.c_str(), 0755) == 0;
    }
    if (!made) {
      *error = "cannot make the cgroup " + dir + ": " + std::strerror(errno);
      remove_run_cgroup(group);
      return false;
    }
    group->dirs.push_back(dir);
  }
  if (configure_run_cgroup(place.version, limits, group, error)) return true;
  remove_run_cgroup(group);
  return false;
}

// "0" stands for the writing process, so the process to be confined must call this itself. After a
// false result it may already be in some of the v1 groups.
bool join_run_cgroup(const run_cgroup& group) {
  for (int fd : group.procs) {
    if (write_some(fd, "0", 1) != 1) return false;
  }
  return true;
}

// v2 counts microseconds under a key, v1 bare nanoseconds: "usage_usec 2500000" and "2500000000"
// both give 2.5.
bool parse_cpu_seconds(cgroup_version version, const std::string& text, double* seconds) {
  if (version == cgroup_version::v2) {
    long v = parse_flat_key(text, "usage_usec");
    *seconds = static_cast<double>(v) / 1e6;
    return v >= 0;
  }
  char* end = nullptr;
  unsigned long long ns = std::strtoull(text.c_str(), &end, 10);
  *seconds = static_cast<double>(ns) / 1e9;
  return end != text.c_str() && (*end == '\n' || *end == '\0');
}

long parse_flat_key(const std::string& text, const std::string& key) {
  for (const std::string& line : split(text, '\n')) {
    // The blank after the key matters: v1's memory.oom_control also has "oom_kill_disable", which
    // must not be taken for "oom_kill".
    if (line.size() > key.size() && line.compare(0, key.size(), key) == 0 &&
        line[key.size()] == ' ') {
      char* end = nullptr;
      long v = std::strtol(line.c_str() + key.size() + 1, &end, 10);
      if (end != line.c_str() + key.size() + 1) return v;
    }
  }
  return -1;
}

bool read_cgroup_usage(const run_cgroup& group, cgroup_usage* usage) {
  std::string text;
  *usage = cgroup_usage{};
  if (group.dirs.empty()) return false;
  const std::string& memory = group.dirs[0];
  bool v2 = group.version == cgroup_version::v2;
  std::string cpu = v2 ? memory + "/cpu.stat" : group.dirs.back() + "/cpuacct.usage";
  if (!read_small_file(cpu, &text) ||
      !parse_cpu_seconds(group.version, text, &usage->cpu_seconds)) {
    return false;
  }
  if (v2) {
    // A peak that cannot be read stays -1 and does not fail the call; only the current usage is
    // checked at the end.
    usage->peak_bytes = read_number_file(memory + "/memory.peak");
    usage->current_bytes = read_number_file(memory + "/memory.current");
    if (!read_small_file(memory + "/memory.events", &text)) return false;
    usage->oom_kills = parse_flat_key(text, "oom_kill");
    usage->limit_hits = parse_flat_key(text, "max");
  } else {
    usage->peak_bytes = read_number_file(memory + "/memory.max_usage_in_bytes");
    usage->current_bytes = read_number_file(memory + "/memory.usage_in_bytes");
    usage->limit_hits = static_cast<long>(read_number_file(memory + "/memory.failcnt"));
    if (!read_small_file(memory + "/memory.oom_control", &text)) return false;
    usage->oom_kills = parse_flat_key(text, "oom_kill");
  }
  // A key the kernel does not write comes back as -1 and is counted as no event.
  usage->oom_kills = std::max(usage->oom_kills, 0L);
  usage->limit_hits = std::max(usage->limit_hits, 0L);
  return usage->current_bytes >= 0;
}

// Clearing the list and setting -1 make a second call harmless, which repeated removal relies on.
void close_cgroup_files(run_cgroup* group) {
  for (int fd : group->procs) close(fd);
  group->procs.clear();
  for (int* fd : {&group->cpu, &group->memory}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

bool remove_run_cgroup(run_cgroup* group) {
  close_cgroup_files(group);
  std::vector<std::string> left;
  for (const std::string& dir : group->dirs) {
    kill_members(dir, group->version);
    // rmdir fails while killed processes are still exiting. Such folders stay in group->dirs, so
    // calling again retries just those; one already gone counts as removed.
    if (rmdir(dir.c_str()) != 0 && errno != ENOENT) left.push_back(dir);
  }
  group->dirs = left;
  return left.empty();
}

// Tries at least once, with 2 ms between tries: 5 rounds pause 4 times, about 8 ms.
bool remove_run_cgroup_within(run_cgroup* group, int rounds) {
  for (int round = 1;; ++round) {
    if (remove_run_cgroup(group)) return true;
    if (round >= rounds) return false;
    usleep(2000);
  }
}

// With maker 0, removes the groups whose maker no longer exists; otherwise those of that maker,
// running or not.
void remove_left_cgroups(const cgroup_place& place, pid_t maker, int rounds) {
  const unsigned long long ns = pid_namespace();
  for (const std::string& parent : folders_of(place)) {
    DIR* dir = opendir(parent.c_str());
    if (dir == nullptr) continue;
    // Names are gathered first so that the folder is not changed while it is being read.
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
      unsigned long long entry_ns = 0;
      long pid = 0;
      // A PID means something only in its own namespace; in another, a living maker could look
      // gone.
      if (!parse_run_name(entry->d_name, &entry_ns, &pid) || entry_ns != ns) continue;
      // Only ESRCH proves the process gone; EPERM means it exists under another user.
      bool gone = kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
      if (maker != 0 ? pid == maker : gone) names.emplace_back(entry->d_name);
    }
    closedir(dir);
    for (const std::string& name : names) {
      run_cgroup group;
      group.version = place.version;
      group.dirs = {parent + "/" + name};
      remove_run_cgroup_within(&group, rounds);
    }
  }
}

}  // namespace mxcalc_cases
