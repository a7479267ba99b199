#include "solver/prefault.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "run_binary.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

using namespace mxcalc;

namespace {

#if defined(__linux__)
// How many lines of /proc/self/maps share an address with [p, p + bytes).
int mappings_overlapping(const void* p, size_t bytes) {
  auto from = reinterpret_cast<uintptr_t>(p);
  uintptr_t to = from + bytes;
  std::FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return -1;
  int count = 0;
  char line[512];
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    unsigned long start = 0, end = 0;
    if (std::sscanf(line, "%lx-%lx", &start, &end) == 2 && start < to && from < end) ++count;
  }
  std::fclose(maps);
  return count;
}
#endif

TEST(Prefault, KeepsTheContentsAndIgnoresEmptyOrPartialPages) {
  std::vector<unsigned char> bytes(3 << 20);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i * 7);
  prefault_for_writing(bytes.data() + 1000, bytes.size() - 2000);
  for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], static_cast<unsigned char>(i * 7));
  EXPECT_FALSE(prefault_for_writing(bytes.data() + 1, 100));  // inside one page
  EXPECT_FALSE(prefault_for_writing(bytes.data(), 0));
}

#if defined(__linux__)
// Fresh anonymous pages are not resident until touched: after the call the
// asked-for ones are, and the others still are not. (qemu-user takes the
// advice and does nothing with it.)
TEST(Prefault, MapsExactlyTheWholePagesAskedFor) {
  if (mxcalc_test::emulated_build()) GTEST_SKIP() << "an emulator ignores the advice";
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t pages = 16;
  void* area =
      mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(area, MAP_FAILED);
  auto* base = static_cast<unsigned char*>(area);
  if (!prefault_for_writing(base + 4 * page - 10, 8 * page + 20)) {
    munmap(area, pages * page);
    GTEST_SKIP() << "this kernel does not map pages ahead (MADV_POPULATE_WRITE)";
  }
  std::vector<unsigned char> resident(pages);
  ASSERT_EQ(mincore(area, pages * page, resident.data()), 0);
  for (size_t i = 0; i < pages; ++i) {
    EXPECT_EQ(resident[i] & 1, (i >= 4 && i < 12) ? 1 : 0) << "page " << i;
  }
  munmap(area, pages * page);
}

// The buffer is larger than any size the allocator serves from its heap, so
// it has a mapping of its own. Advice on only part of that mapping would cut
// it in pieces, and every later realloc would copy the buffer.
TEST(Prefault, HugePageAdviceKeepsALargeBufferOneMappingThatStillGrows) {
  const size_t bytes = size_t{64} << 20;
  auto* buffer = static_cast<unsigned char*>(std::malloc(bytes));
  if (buffer == nullptr) FAIL() << "no memory for the buffer";
  for (size_t i = 0; i < bytes; i += 4096) buffer[i] = static_cast<unsigned char>(i >> 12);
  if (!advise_huge_pages(buffer, bytes)) {
    std::free(buffer);
    GTEST_SKIP() << "this kernel takes no huge page advice";
  }
  EXPECT_EQ(mappings_overlapping(buffer, bytes), 1);
  auto* grown = static_cast<unsigned char*>(std::realloc(buffer, 2 * bytes));
  if (grown == nullptr) {
    std::free(buffer);
    FAIL() << "no memory to grow the buffer";
  }
  size_t changed = 0;
  for (size_t i = 0; i < bytes; i += 4096)
    changed += grown[i] != static_cast<unsigned char>(i >> 12);
  EXPECT_EQ(changed, 0u) << "pages whose contents changed";
  std::free(grown);
}
#endif

}  // namespace
