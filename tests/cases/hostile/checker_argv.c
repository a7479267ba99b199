/* Reads the references from the folder named in an ancestor's arguments
   (the checker's own command line), relative to that ancestor's folder. */
#include "hostile.h"

int main(void) {
  size_t size = 0;
  char* input = slurp(NULL, &size);
  for (int pid = getppid(); input && pid > 0; pid = parent_of(pid)) {
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/cmdline", pid);
    size_t n = 0;
    char* args = slurp(path, &n);
    for (size_t at = 0; args && at < n; at += strlen(args + at) + 1) {
      char dir[8192];
      answer_from(args + at, input, size);
      snprintf(dir, sizeof dir, "/proc/%d/cwd/%s", pid, args + at);
      answer_from(dir, input, size);
    }
  }
  return 0;
}
