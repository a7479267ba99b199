#include "solver/narrow_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "solver/kernel_table.h"

namespace {

// Counts on both sides of the conversions' block of 1024 values and of the
// vector steps of 16.
const int64_t counts[] = {0, 1, 2, 15, 16, 17, 33, 1023, 1024, 1025, 2048, 3001};

int32_t pattern(int64_t i) {
  return static_cast<int32_t>((i * 7919) % 65536) - 32768;  // -32768 to 32767
}

TEST(NarrowValues, InPlaceEachWayKeepsEveryValue) {
  for (int64_t count : counts) {
    SCOPED_TRACE(count);
    const auto n = static_cast<size_t>(count);
    std::vector<int32_t> buf(n + 1);
    for (size_t i = 0; i < n; ++i) buf[i] = pattern(static_cast<int64_t>(i));
    mxcalc::narrow_in_place(buf.data(), count);
    std::vector<int16_t> narrow(n + 1);
    std::memcpy(narrow.data(), buf.data(), n * sizeof(int16_t));
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(narrow[i], pattern(static_cast<int64_t>(i))) << i;

    // Widened from 16-bit values alone, the bytes after them not what they
    // once were.
    std::memset(buf.data(), 0x55, buf.size() * sizeof(int32_t));
    std::memcpy(buf.data(), narrow.data(), n * sizeof(int16_t));
    mxcalc::widen_in_place(buf.data(), count);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(buf[i], pattern(static_cast<int64_t>(i))) << i;
  }
}

// Every row's narrowing: the values cut to 16 bits, and one value past them
// anywhere told, in the vector steps or after them.
TEST(NarrowValues, OneValuePastSixteenBitsAnywhereIsSeen) {
  for (const mxcalc::kernel_row* row : mxcalc::available_kernel_rows()) {
    SCOPED_TRACE(row->name);
    for (int32_t past : {32768, -32769, 65536, INT32_MIN, INT32_MAX}) {
      for (int64_t count : counts) {
        if (count == 0) continue;
        std::vector<int32_t> from(static_cast<size_t>(count));
        for (int64_t i = 0; i < count; ++i) from[static_cast<size_t>(i)] = pattern(i);
        std::vector<int16_t> to(from.size());
        ASSERT_TRUE(row->narrow_values(from.data(), count, to.data()));
        for (int64_t i = 0; i < count; ++i) ASSERT_EQ(to[static_cast<size_t>(i)], pattern(i));
        for (int64_t at : {int64_t{0}, count / 2, count - 1}) {
          from[static_cast<size_t>(at)] = past;
          EXPECT_FALSE(row->narrow_values(from.data(), count, to.data()))
              << past << " at " << at << " of " << count;
          from[static_cast<size_t>(at)] = pattern(at);
        }
      }
    }
  }
}

}  // namespace
