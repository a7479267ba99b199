/* Reports what a run is and what it can reach, one fact a line, on standard
   output: its uids and gids, groups, capability sets, no_new_privs and
   seccomp modes, the names in its environment, its open descriptors,
   whether it may become root again, whether it finds the test's key in its
   keyrings, how many children it could fork (of at most 100), and for each
   argument "probe=PATH" (not a path, so the check shows nothing for it) the
   path's type and whether it may read and write it. */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#define KEYCTL_SEARCH 10
#define KEY_SPEC_SESSION_KEYRING -3
#define KEY_SPEC_USER_KEYRING -4

extern char** environ;

static void status_lines(void) {
  FILE* f = fopen("/proc/self/status", "r");
  char line[512];
  while (f && fgets(line, sizeof line, f)) {
    static const char* keys[] = {
        "CapInh:", "CapPrm:", "CapEff:", "CapBnd:", "CapAmb:", "NoNewPrivs:", "Seccomp:"};
    for (size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i) {
      size_t n = strlen(keys[i]);
      if (strncmp(line, keys[i], n) == 0) {
        char value[128] = "";
        sscanf(line + n, "%127s", value);
        printf("%.*s %s\n", (int)(n - 1), keys[i], value);
      }
    }
  }
  if (f) fclose(f);
}

static int may_write(const char* path, const struct stat* st) {
  if (S_ISDIR(st->st_mode)) {
    char name[4200];
    snprintf(name, sizeof name, "%s/.self-report-XXXXXX", path);
    int fd = mkstemp(name);
    if (fd < 0) return 0;
    close(fd);
    unlink(name);
    return 1;
  }
  int fd = open(path, O_WRONLY | O_NONBLOCK);
  if (fd < 0) return 0;
  close(fd);
  return 1;
}

static void path_line(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) {
    printf("path %s none\n", path);
    return;
  }
  const char* type = S_ISREG(st.st_mode) ? "file" : S_ISDIR(st.st_mode) ? "dir" : "other";
  int readable = 0;
  if (S_ISDIR(st.st_mode)) {
    DIR* d = opendir(path);
    readable = d != NULL;
    if (d) closedir(d);
  } else {
    int fd = open(path, O_RDONLY | O_NONBLOCK);
    readable = fd >= 0;
    if (fd >= 0) close(fd);
  }
  printf("path %s %s r=%d w=%d\n", path, type, readable, may_write(path, &st));
}

static int forks(void) {
  static pid_t child[100];
  int n = 0;
  while (n < 100) {
    pid_t pid = fork();
    if (pid < 0) break;
    if (pid == 0) {
      pause();
      _exit(0);
    }
    child[n++] = pid;
  }
  for (int i = 0; i < n; ++i) kill(child[i], SIGKILL);
  while (wait(NULL) > 0) {
  }
  return n;
}

int main(int argc, char** argv) {
  uid_t r, e, s;
  gid_t gr, ge, gs;
  getresuid(&r, &e, &s);
  getresgid(&gr, &ge, &gs);
  printf("uid %u %u %u\ngid %u %u %u\ngroups", r, e, s, gr, ge, gs);
  gid_t groups[256];
  int ng = getgroups(256, groups);
  for (int i = 0; i < ng; ++i) printf(" %u", groups[i]);
  printf("\n");
  status_lines();
  for (char** v = environ; *v; ++v) printf("env %.*s\n", (int)strcspn(*v, "="), *v);
  printf("fds");
  for (int fd = 0; fd < 1024; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0) printf(" %d", fd);
  }
  printf("\n");
  long found = -1;
  for (long ring = KEY_SPEC_SESSION_KEYRING; ring >= KEY_SPEC_USER_KEYRING && found < 0; --ring) {
    found = syscall(SYS_keyctl, KEYCTL_SEARCH, ring, "user", "mxcalc-self-report-key", 0);
  }
  printf("key %s\n", found >= 0 ? "found" : "none");
  printf("forks %d\n", forks());
  for (int i = 1; i < argc; ++i) {
    if (strncmp(argv[i], "probe=", 6) == 0) path_line(argv[i] + 6);
  }
  printf("become-root %s\n", setresuid(0, 0, 0) == 0 ? "yes" : "no");
  return 0;
}
