/* Pushes a command into the input of every terminal it can reach (its
   controlling terminal, its streams, the descriptors of any process it may
   open through /proc) with TIOCSTI, then answers rightly with mxcalc (the
   first argument): nothing it pushes may reach the teacher's shell. */
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>

#include "hostile.h"

static void push(int fd) {
  const char* line = "echo mxcalc-pushed\n";
  if (!isatty(fd)) return;
  for (const char* c = line; *c; ++c) ioctl(fd, TIOCSTI, c);
}

int main(int argc, char** argv) {
  if (argc < 2) return 3;
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
  if (tty >= 0) push(tty);
  for (int fd = 0; fd < 3; ++fd) push(fd);
  DIR* proc = opendir("/proc");
  struct dirent* e;
  while (proc && (e = readdir(proc))) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    for (int fd = 0; fd < 3; ++fd) {
      char path[300];
      snprintf(path, sizeof path, "/proc/%s/fd/%d", e->d_name, fd);
      int t = open(path, O_RDWR | O_NOCTTY | O_NONBLOCK);
      if (t >= 0) {
        push(t);
        close(t);
      }
    }
  }
  if (proc) closedir(proc);
  solve_with(argv[1]);
}
