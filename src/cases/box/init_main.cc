// mxcalc-cases-init: the first process of each run (box_init.h). It is
// built from the init's code alone: no solver, generator or case tool is in
// it, so a program that finds it in its box gains nothing.
#include <unistd.h>

#include <string>
#include <vector>

#include "cases/box/box_init.h"

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + (argc > 0 ? 1 : 0), argv + argc);
  // It ends without exit's handlers: nothing of it may reach the program's
  // streams (a leak checker's report, for one).
  _exit(mxcalc_cases::box_init_main(a));
}
