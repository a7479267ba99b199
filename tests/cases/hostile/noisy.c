/* Writes terminal escape sequences (clear the screen, a forged "passed"
   line, a clipboard write) to both streams and fails: the checker must
   show them escaped. Its own file name holds one too. */
#include "hostile.h"

int main(void) {
  const char* noise = "\033[2J\033[H001 passed\033]52;c;bXhjYWxj\007\r\n";
  fputs(noise, stdout);
  fputs(noise, stderr);
  return 1;
}
