// A cgroup of each run's own, which holds the run's whole tree (its init,
// in the box bubblewrap too): the kernel counts there what no per-process
// limit sees — every process's memory, page cache and tmpfs, the kernel's
// buffers, and the CPU time of processes nobody waited for. Cgroup v2 where
// a folder gives its children the memory and pids controllers; else v1,
// with the memory, pids and cpuacct hierarchies each mounted; else none,
// and the limits are per process (box_init.h says what the init does then).
//
// Only folders below the checker's own cgroup (or the one given) are made,
// each named mxcalc-cases-NS-PID-N (NS: the PID namespace, PID: the maker),
// and removed once the run is reaped; what a checker killed with SIGKILL
// left is removed by its janitor, or by the next check.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace mxcalc_cases {

enum class cgroup_version { none, v1, v2 };

// How exact the limits are: "cgroup v2", "cgroup v1" or "per process".
const char* limits_name(cgroup_version version);

struct cgroup_place {
  cgroup_version version = cgroup_version::none;
  std::string v2;                     // the folder the runs' cgroups go in
  std::string memory, pids, cpuacct;  // v1: that folder in each hierarchy
  std::string why_not;                // for none: why, for the notice
};

// The place for --cgroup `given` ("" or "auto": found; "off": none; else a
// v2 folder), from the texts of /proc/self/cgroup and /proc/self/mountinfo.
cgroup_place find_cgroup_place(const std::string& given, const std::string& self_cgroup,
                               const std::string& mountinfo);
// The same from this process's own files.
cgroup_place find_cgroup_place(const std::string& given);

// Where a hierarchy is mounted and which of its folders this process is in:
// controller "" is the v2 hierarchy, else a v1 controller ("memory").
// Empty where it is not mounted or the process is outside the mount's root.
std::string own_cgroup_folder(const std::string& controller, const std::string& self_cgroup,
                              const std::string& mountinfo);

struct cgroup_limits {
  long long memory_bytes = 0;  // 0: none
  long processes = 0;          // 0: none
};

// One run's cgroup: the folders made, and the files its processes use.
struct run_cgroup {
  cgroup_version version = cgroup_version::none;
  std::vector<std::string> dirs;  // v2: one; v1: memory, pids, cpuacct
  std::vector<int> procs;         // each folder's cgroup.procs, open for writing
  int cpu = -1;                   // cpuacct.usage or cpu.stat, open for reading
  int memory = -1;                // memory.usage_in_bytes or memory.current
};

// The name of the n-th run cgroup of this process.
std::string run_cgroup_name(unsigned long n);

// Makes a run's cgroup in place with limits; false with the error.
bool make_run_cgroup(const cgroup_place& place, const std::string& name,
                     const cgroup_limits& limits, run_cgroup* group, std::string* error);

// Sets the limits in a run's folders (group->dirs, made) and opens its
// files: what make_run_cgroup does once the folders are there.
bool configure_run_cgroup(cgroup_version version, const cgroup_limits& limits, run_cgroup* group,
                          std::string* error);

// In a new process, before exec: moves it into the cgroup (async-signal-safe).
bool join_run_cgroup(const run_cgroup& group);

struct cgroup_usage {
  double cpu_seconds = 0;
  long long peak_bytes = 0;  // -1: the kernel keeps no peak (v2 before memory.peak)
  long long current_bytes = 0;
  long oom_kills = 0;   // processes the kernel killed at the limit
  long limit_hits = 0;  // times a charge met the limit (reclaimed, refused or killed)
};
bool read_cgroup_usage(const run_cgroup& group, cgroup_usage* usage);

// The usage files' texts read back; false for text a kernel would not write.
bool parse_cpu_seconds(cgroup_version version, const std::string& text, double* seconds);
long parse_flat_key(const std::string& text, const std::string& key);  // "oom_kill 3": 3; -1

// Kills every process still in the cgroup and removes its folders; false
// while some remain (zombies to be reaped: call again after reaping).
bool remove_run_cgroup(run_cgroup* group);

// remove_run_cgroup tried up to rounds times, 2 ms apart: killed processes
// leave the cgroup once their parents reap them.
bool remove_run_cgroup_within(run_cgroup* group, int rounds);

// Removes the cgroups in place that a maker of PID `maker` left (0: every
// maker of this PID namespace that is gone), killing what is still in them,
// trying each up to `rounds` times 2 ms apart (its killed processes leave
// once reaped); what stays is tried again by the next check.
void remove_left_cgroups(const cgroup_place& place, pid_t maker, int rounds);

// Closes the descriptors the checker holds for the cgroup (not its folders).
void close_cgroup_files(run_cgroup* group);

}  // namespace mxcalc_cases
