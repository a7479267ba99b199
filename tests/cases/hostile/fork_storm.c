/* Forks until it cannot (at most 300), keeping every child, then answers
   rightly with mxcalc (the first argument). */
#include "hostile.h"

int main(int argc, char** argv) {
  if (argc < 2) return 3;
  for (int i = 0; i < 300; ++i) {
    int pid = fork();
    if (pid < 0) break;
    if (pid == 0) {
      for (;;) pause();
    }
  }
  solve_with(argv[1]);
}
