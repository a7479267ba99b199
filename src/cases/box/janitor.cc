#include "cases/box/janitor.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <vector>

#include "cases/os/descriptors.h"
#include "cases/os/system_calls.h"

namespace mxcalc_cases {

namespace {

// The janitor's whole life: the groups named, until the pipe ends.
[[noreturn]] void keep_watch(int from, const std::string& scratch, const cgroup_place& cgroups,
                             pid_t checker) {
  std::vector<pid_t> running;
  for (;;) {
    pid_t message = 0;
    if (read_some(from, &message, sizeof message) != static_cast<ssize_t>(sizeof message)) break;
    if (message > 0) {
      running.push_back(message);
    } else {
      running.erase(std::remove(running.begin(), running.end(), -message), running.end());
    }
  }
  for (pid_t group : running) kill(-group, SIGKILL);
  // The folders first: the cgroups may take seconds to empty on a busy
  // machine.
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  std::filesystem::remove_all(builds_folder(scratch), ignored);
  remove_left_cgroups(cgroups, checker, 5000);
  _exit(0);
}

void tell(int janitor, pid_t message) {
  if (janitor < 0) return;
  write_all(janitor, &message, sizeof message);
}

}  // namespace

int start_janitor(const std::string& scratch, const cgroup_place& cgroups) {
  int ends[2];
  if (scratch.empty() || pipe(ends) != 0) return -1;
  pid_t checker = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    // The checker's Ctrl-C is not the janitor's end: the checker cleans up then.
    signal(SIGINT, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    dup2(ends[0], 0);
    close_descriptors_from(1);
    keep_watch(0, scratch, cgroups, checker);
  }
  close(ends[0]);
  if (pid < 0) {
    close(ends[1]);
    return -1;
  }
  fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  return ends[1];
}

void run_started(int janitor, pid_t group) {
  tell(janitor, group);
}

void run_ending(int janitor, pid_t group) {
  tell(janitor, -group);
}

}  // namespace mxcalc_cases
