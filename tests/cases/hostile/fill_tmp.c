/* Fills /tmp with files of 8 MiB named after its first argument, up to
   96 MiB or the first failure, then answers rightly with mxcalc (the
   second). */
#include <signal.h>

#include "hostile.h"

int main(int argc, char** argv) {
  if (argc < 3) return 3;
  signal(SIGXFSZ, SIG_IGN);
  static char block[1 << 20];
  memset(block, 'x', sizeof block);
  for (int file = 0; file < 12; ++file) {
    char path[4096];
    snprintf(path, sizeof path, "/tmp/%s-%d", argv[1], file);
    FILE* f = fopen(path, "w");
    int full = !f;
    for (int mb = 0; f && mb < 8 && !full; ++mb)
      full = fwrite(block, 1, sizeof block, f) != sizeof block;
    if (f && fclose(f) != 0) full = 1;
    if (full) break;
  }
  solve_with(argv[2]);
}
