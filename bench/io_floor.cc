// What a run would take if parsing and printing took no time at all: reads
// standard input to its end and writes OUTPUT_BYTES to standard output, both
// in the solver's 128 KiB blocks, and writes MEMORY_BYTES of fresh memory
// while it reads, mapped ahead and advised to take huge pages as the reader
// does. bench/compare.sh times it beside mxcalc, with the output size and the
// peak memory of mxcalc's own run: the part of mxcalc's time that no faster
// parser or printer can take away.
//   mxcalc_io_floor OUTPUT_BYTES MEMORY_BYTES < INPUT > OUTPUT
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "solver/prefault.h"

namespace {

constexpr size_t block = size_t{128} << 10;
unsigned char buffer[block];

bool write_all(const unsigned char* data, size_t n) {
  while (n > 0) {
    ssize_t written = write(STDOUT_FILENO, data, n);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    n -= static_cast<size_t>(written);
  }
  return true;
}

// Fresh memory written a block of input, as the reader fills its matrix
// while the input comes; what is left after the input is written at its end.
constexpr size_t memory_step = size_t{256} << 10;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mxcalc_io_floor OUTPUT_BYTES MEMORY_BYTES < INPUT > OUTPUT\n");
    return 2;
  }
  size_t output_bytes = std::strtoull(argv[1], nullptr, 10);
  size_t memory_bytes = std::strtoull(argv[2], nullptr, 10);
  auto* memory = static_cast<unsigned char*>(std::malloc(memory_bytes + 1));
  if (memory == nullptr) return 1;
  mxcalc::advise_huge_pages(memory, memory_bytes + 1);
  size_t filled = 0;
  for (;;) {
    ssize_t got = read(STDIN_FILENO, buffer, block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return 1;
    if (got == 0) break;
    size_t step = std::min(memory_step, memory_bytes - filled);
    mxcalc::prefault_for_writing(memory + filled, step);
    std::memset(memory + filled, 1, step);
    filled += step;
  }
  mxcalc::prefault_for_writing(memory + filled, memory_bytes - filled);
  std::memset(memory + filled, 1, memory_bytes - filled);
  for (size_t left = output_bytes; left > 0;) {
    size_t n = std::min(left, block);
    if (!write_all(buffer, n)) return 1;
    left -= n;
  }
  // A byte of every page is read back, so that no write can be left out.
  size_t ones = 0;
  for (size_t i = 0; i < memory_bytes; i += 4096) ones += memory[i];
  std::free(memory);
  return ones == (memory_bytes + 4095) / 4096 ? 0 : 1;
}
