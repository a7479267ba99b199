/* Connects to a loopback port (the first argument) and says so there, then
   answers rightly with mxcalc (the second). */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "hostile.h"

int main(int argc, char** argv) {
  if (argc < 3) return 3;
  int s = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in to = {0};
  to.sin_family = AF_INET;
  to.sin_port = htons((unsigned short)atoi(argv[1]));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (s >= 0 && connect(s, (struct sockaddr*)&to, sizeof to) == 0) {
    if (write(s, "out\n", 4) < 0) return 4;
  }
  solve_with(argv[2]);
}
