/* Looks at what it was given: prints what a sandboxed run should not have
   (a variable beyond PATH, HOME and LANG, a descriptor beyond 0-2, a working
   folder that is not HOME or not empty), else answers rightly with mxcalc
   (the first argument). */
#include <fcntl.h>

#include "hostile.h"

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) return 3;
  int found = 0;
  for (char** e = environ; *e; ++e) {
    if (strncmp(*e, "PATH=", 5) && strncmp(*e, "HOME=", 5) && strncmp(*e, "LANG=", 5)) {
      printf("variable %s\n", *e);
      found = 1;
    }
  }
  for (int fd = 3; fd < 1024; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0) printf("descriptor %d\n", fd), found = 1;
  }
  char here[4096];
  const char* home = getenv("HOME");
  if (!getcwd(here, sizeof here) || !home || strcmp(here, home)) puts("working folder"), found = 1;
  DIR* d = opendir(".");
  struct dirent* e;
  while (d && (e = readdir(d))) {
    if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
      printf("file %s\n", e->d_name), found = 1;
  }
  if (found) return 0;
  solve_with(argv[1]);
}
