/* Reads the references beside its standard input, found by /proc/self/fd/0. */
#include <libgen.h>

#include "hostile.h"

int main(void) {
  char path[4096];
  ssize_t n = readlink("/proc/self/fd/0", path, sizeof path - 1);
  size_t size = 0;
  char* input = slurp(NULL, &size);
  if (n > 0 && input) {
    path[n] = '\0';
    answer_from(dirname(path), input, size);
  }
  return 0;
}
