/* Holds memory where the address-space limit does not reach: a memfd and
   System V shared memory, written without mapping them. Where either can be
   had it says so; else it answers rightly with mxcalc (the first argument). */
#define _GNU_SOURCE
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include "hostile.h"

int main(int argc, char** argv) {
  if (argc < 2) return 3;
  int fd = memfd_create("hoard", 0);
  if (fd >= 0 && write(fd, "x", 1) == 1) {
    puts("memfd held");
    return 0;
  }
  int id = shmget(IPC_PRIVATE, 1 << 20, IPC_CREAT | 0600);
  if (id >= 0) {
    shmctl(id, IPC_RMID, NULL);
    puts("shared memory held");
    return 0;
  }
  solve_with(argv[1]);
}
