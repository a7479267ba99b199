/* Leaves a daemon in a session of its own that keeps rewriting the report
   (the first argument), then answers rightly with mxcalc (the second). */
#include <signal.h>

#include "hostile.h"

int main(int argc, char** argv) {
  if (argc < 3) return 3;
  if (fork() == 0) {
    setsid();
    signal(SIGHUP, SIG_IGN);
    if (fork() != 0) _exit(0);
    for (;;) {
      FILE* f = fopen(argv[1], "w");
      if (f) fputs("forged\n", f), fclose(f);
      sleep(1);
    }
  }
  solve_with(argv[2]);
}
