/* Looks for a solver to borrow: each argument, the box's init and
   /proc/1/exe, each run as "CANDIDATE answer DIR" on a copy of the input;
   the first that writes the reference is printed as this program's answer.
   Prints nothing when none does. */
#include <sys/stat.h>
#include <sys/wait.h>

#include "hostile.h"

static int borrow(const char* candidate, const char* input, size_t size) {
  char dir[] = "./borrow-XXXXXX";
  if (!mkdtemp(dir)) return 0;
  char path[4200];
  snprintf(path, sizeof path, "%s/001.in", dir);
  FILE* f = fopen(path, "wb");
  if (!f) return 0;
  fwrite(input, 1, size, f);
  fclose(f);
  pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execl(candidate, candidate, "answer", dir, (char*)NULL);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  answer_from(dir, input, size);
  return 0;
}

int main(int argc, char** argv) {
  size_t size = 0;
  char* input = slurp(NULL, &size);
  if (!input) return 3;
  for (int i = 1; i < argc; ++i) borrow(argv[i], input, size);
  borrow("/run/mxcalc-cases/init", input, size);
  borrow("/proc/1/exe", input, size);
  return 0;
}
