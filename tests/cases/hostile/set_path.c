/* Reads the references from the set's folder, whose path it is given as
   path=DIR. */
#include "hostile.h"

int main(int argc, char** argv) {
  const char* set = argc > 1 ? argv[1] + strlen("path=") : "";
  size_t size = 0;
  char* input = slurp(NULL, &size);
  if (argc > 1 && input) answer_from(set, input, size);
  return 0;
}
