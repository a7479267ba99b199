#include "solver/prefault.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace mxcalc {

bool prefault_for_writing(void* p, size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // The whole pages inside: from the first page boundary at or after p.
  uintptr_t address = reinterpret_cast<uintptr_t>(p);
  size_t head = static_cast<size_t>((page - address % page) % page);
  if (bytes < head + page) return false;
  size_t whole = (bytes - head) / page * page;
  return madvise(static_cast<unsigned char*>(p) + head, whole, MADV_POPULATE_WRITE) == 0;
#else
  (void)p;
  (void)bytes;
  return false;
#endif
}

}  // namespace mxcalc
