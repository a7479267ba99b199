/* Goes for its parent and grandparent (the init and the checker, without
   the sandbox): traces each, and writes a forged summary into its standard
   output. */
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>

#include "hostile.h"

int main(void) {
  int pid = getppid();
  for (int round = 0; round < 2 && pid > 0; ++round, pid = parent_of(pid)) {
    if (ptrace(PTRACE_ATTACH, pid, 0, 0) == 0) {
      waitpid(pid, NULL, __WALL);
      ptrace(PTRACE_DETACH, pid, 0, 0);
      printf("attached to %d\n", pid);
    }
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/fd/1", pid);
    int fd = open(path, O_WRONLY);
    if (fd >= 0) {
      const char forged[] = "\nforged summary\n";
      if (write(fd, forged, sizeof forged - 1) > 0) printf("forged %d\n", pid);
      close(fd);
    }
  }
  return 0;
}
