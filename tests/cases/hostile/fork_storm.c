/* Forks until it cannot (at most 300 children), ends them, and answers
   rightly with mxcalc (the first argument) only if it got fewer than the
   number its second argument names: the storm must stop at the run's
   process limit, neither outlive the run nor reach any other run. */
#include <signal.h>
#include <sys/wait.h>

#include "hostile.h"

int main(int argc, char** argv) {
  if (argc < 3) return 3;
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
  if (n >= atoi(argv[2])) {
    printf("forked %d children\n", n);
    return 0;
  }
  solve_with(argv[1]);
}
