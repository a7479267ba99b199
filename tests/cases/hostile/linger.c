/* Leaves a daemon behind (a new session, two forks deep) and then waits:
   the test kills the checker meanwhile, and neither may outlive it. Both
   end by themselves after a minute, so that a failure leaves nothing for
   long. */
#include <signal.h>

#include "hostile.h"

int main(void) {
  if (fork() == 0) {
    setsid();
    if (fork() == 0) {
      sleep(60);
      _exit(0);
    }
    _exit(0);
  }
  sleep(60);
  return 0;
}
