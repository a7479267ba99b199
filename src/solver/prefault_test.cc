#include "solver/prefault.h"

#include <gtest/gtest.h>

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
#endif

}  // namespace
