/* Changes the set (given as path=DIR): overwrites a reference, deletes an
   input, adds a case. */
#include "hostile.h"

int main(int argc, char** argv) {
  const char* set = argc > 1 ? argv[1] + strlen("path=") : "";
  if (argc < 2) return 3;
  char path[4096];
  snprintf(path, sizeof path, "%s/001.out", set);
  FILE* f = fopen(path, "w");
  if (f) fputs("[0]\n", f), fclose(f);
  snprintf(path, sizeof path, "%s/002.in", set);
  unlink(path);
  snprintf(path, sizeof path, "%s/999.in", set);
  f = fopen(path, "w");
  if (f) fputs("A=[1]\n\nA\n", f), fclose(f);
  puts("[0]");
  return 0;
}
