/* Forks until it cannot (at most 300 children), then ends its children and
   answers rightly with mxcalc (the first argument): the storm must neither
   outlive the run nor reach any other run. */
#include <signal.h>
#include <sys/wait.h>

#include "hostile.h"

int main(int argc, char** argv) {
  if (argc < 2) return 3;
  static int children[300];
  int n = 0;
  while (n < 300) {
    int pid = fork();
    if (pid < 0) break;
    if (pid == 0) {
      for (;;) pause();
    }
    children[n++] = pid;
  }
  for (int i = 0; i < n; ++i) kill(children[i], SIGKILL);
  while (wait(NULL) > 0) {
  }
  solve_with(argv[1]);
}
