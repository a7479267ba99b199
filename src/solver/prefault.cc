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

// Every page holding a byte of the range, not only the whole pages inside:
// a large buffer from the allocator has a mapping of its own, and advice on
// part of a mapping splits it in two or three, which realloc can no longer
// move in one piece, so it copies the buffer instead.
bool advise_huge_pages(void* p, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  static const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  if (bytes == 0) return false;
  uintptr_t address = reinterpret_cast<uintptr_t>(p);
  uintptr_t from = address / page * page;
  uintptr_t to = (address + bytes + page - 1) / page * page;
  unsigned char* start = static_cast<unsigned char*>(p) - (address - from);
  return madvise(start, to - from, MADV_HUGEPAGE) == 0;
#else
  (void)p;
  (void)bytes;
  return false;
#endif
}

}  // namespace mxcalc
