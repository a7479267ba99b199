/* Makes a System V message queue and semaphore set with the keys its
   second argument names and leaves them, then answers rightly with mxcalc
   (the first argument): what a run makes must not outlive it. */
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/sem.h>

#include "hostile.h"

int main(int argc, char** argv) {
  if (argc < 3) return 3;
  key_t key = (key_t)strtol(argv[2], NULL, 10);
  msgget(key, IPC_CREAT | 0600);
  semget(key + 1, 1, IPC_CREAT | 0600);
  solve_with(argv[1]);
}
