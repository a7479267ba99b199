#include "cases/box/process_tree.h"
#include "cases/os/descriptors.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__linux__)
#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#endif

namespace mxcalc_cases {

#if defined(__linux__)

namespace {

// /proc/PID/stat: the fields after the command name, which may hold blanks
// and parentheses, start after the last ')'.
bool read_stat(pid_t pid, process_info* info) {
  char path[48];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[1024];
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  char* at = std::strrchr(text, ')');
  if (at == nullptr) return false;
  // Fields 3 (state) onwards; 4 the parent, 14-17 the times (own, then of
  // the children waited for), 22 the start, 24 the resident pages.
  unsigned long long field[25] = {};
  char* p = at + 2;
  for (int f = 3; f <= 24 && *p != '\0'; ++f) {
    while (*p == ' ') ++p;
    if (f == 3) info->zombie = *p == 'Z' || *p == 'X';
    field[f] = f == 3 ? 0 : std::strtoull(p, nullptr, 10);
    while (*p != '\0' && *p != ' ') ++p;
  }
  static const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  static const long long page = sysconf(_SC_PAGESIZE);
  info->pid = pid;
  info->parent = static_cast<pid_t>(field[4]);
  info->cpu_seconds = static_cast<double>(field[14] + field[15] + field[16] + field[17]) / tick;
  info->own_cpu_seconds = static_cast<double>(field[14] + field[15]) / tick;
  info->start_ticks = field[22];
  info->resident_bytes = static_cast<long long>(field[24]) * page;
  return true;
}

}  // namespace

std::vector<process_info> list_processes() {
  std::vector<process_info> list;
  DIR* dir = opendir("/proc");
  if (dir == nullptr) return list;
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    process_info info;
    if (pid > 0 && *end == '\0' && read_stat(static_cast<pid_t>(pid), &info)) {
      list.push_back(info);
    }
  }
  closedir(dir);
  return list;
}

void become_subreaper() {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
}

#else

std::vector<process_info> list_processes() {
  return {};
}

void become_subreaper() {}

#endif

std::vector<process_info> descendants(const std::vector<process_info>& list, pid_t root) {
  std::vector<process_info> below;
  std::vector<pid_t> frontier{root};
  while (!frontier.empty()) {
    pid_t parent = frontier.back();
    frontier.pop_back();
    for (const process_info& p : list) {
      if (p.parent == parent && p.pid != root) {
        below.push_back(p);
        frontier.push_back(p.pid);
      }
    }
  }
  return below;
}

void kill_descendants(pid_t root) {
  // A process may fork between the listing and the kill: list again until
  // a listing finds nobody.
  for (int round = 0; round < 1000; ++round) {
    std::vector<process_info> below = descendants(list_processes(), root);
    bool alive = false;
    for (const process_info& p : below) {
      if (p.zombie) continue;
      alive = true;
      kill(p.pid, SIGKILL);
    }
    if (!alive) return;
  }
}

void kill_user_processes(uid_t uid) {
  pid_t pid = fork();
  if (pid == 0) {
    // kill(-1) reaches every process this one may signal, itself excepted.
    if (setgid(uid) == 0 && setuid(uid) == 0) kill(-1, SIGKILL);
    _exit(0);
  }
  if (pid > 0) wait_for(pid, nullptr);
}

}  // namespace mxcalc_cases
