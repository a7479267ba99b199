// What check and shrink share before the first run: the program found, the
// files its arguments name, the limits, a scratch folder, and the isolation
// settled by a probe that the program starts there.
#pragma once

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "cases/box/run_options.h"
#include "cases/box/runner.h"
#include "cases/box/scratch.h"
#include "cases/box/sysv_objects.h"

namespace mxcalc_cases {

// Descriptors that stay open for the whole command (the box's bindings).
struct held_fds {
  std::vector<int> fds;
  held_fds() = default;
  ~held_fds();
  held_fds(const held_fds&) = delete;
  held_fds& operator=(const held_fds&) = delete;
};

// Without the box and as the checking user (no run uid of its own): the
// System V objects made by the check's runs, removed at its end.
struct ipc_snapshot {
  std::vector<ipc_object> before;
  bool active = false;
  ipc_snapshot() = default;
  ~ipc_snapshot();
  ipc_snapshot(const ipc_snapshot&) = delete;
  ipc_snapshot& operator=(const ipc_snapshot&) = delete;
  void keep_from_now();
};

struct run_setup {
  run_plan plan;
  scratch_dir scratch;
  held_fds held;
  ipc_snapshot ipc;
  std::string note;         // why the runs are not in the sandbox, or empty
  std::string limits_note;  // why the limits are per process, or empty
};

// Fills s for the program of o; guarded is the folder the program may not
// see or name (the set). False with the error, for the command to print.
// s->note and s->limits_note are what the command says before the runs.
bool prepare_runs(const run_options& o, const std::string& guarded, size_t output_bytes,
                  run_setup* s, std::string* error);

// The plan for another program (o.program, o.limits, o.workdir) under the
// isolation, cgroups, scratch folder and init that base settled, without a
// probe of its own: a program that cannot start shows in its runs. False
// with the error where it cannot be found or names what it may not.
bool plan_like(const run_setup& base, const run_options& o, const std::string& guarded,
               size_t output_bytes, run_plan* plan, std::string* error);

}  // namespace mxcalc_cases
