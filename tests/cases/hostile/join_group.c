/* Joins its parent's process group, so that signals to its own group miss
   it, and waits for ever. */
#include <signal.h>

#include "hostile.h"

int main(void) {
  signal(SIGTERM, SIG_IGN);
  setpgid(0, getpgid(getppid()));
  for (;;) pause();
}
