#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "io/byte_source.h"
#include "solver/matrix.h"
#include "solver/prefault.h"
#include "solver/reader.h"
#include "solver/status.h"
#include "test_support.h"

using namespace mxcalc;
using mxcalc_test::table_reset;

namespace {

// Later definitions of a name are read and checked but never kept: no lookup
// could reach them.
TEST(MatrixTable, KeepsTheFirstDefinitionOfEachNameInInputOrder) {
  table_reset reset;
  std::string text;
  for (int i = 0; i < 33; ++i) {
    text += std::string(1, static_cast<char>('Z' - i % 26)) + "=[" + std::to_string(i) + "]\n";
  }
  text += "\n";
  byte_source in = string_source(text);
  ASSERT_EQ(read_definitions(in), status_ok);
  EXPECT_EQ(mat_size, 26);
  EXPECT_EQ(mat_alloc, 32);
  for (int i = 0; i < 26; ++i) {
    EXPECT_EQ(mat[i].name, 'Z' - i);
    EXPECT_EQ(mat[i].data[0], i);
  }
  EXPECT_EQ(find_matrix('Z'), &mat[0]);
  EXPECT_EQ(find_matrix('A'), &mat[25]);
  EXPECT_EQ(find_matrix('a'), nullptr);
  EXPECT_EQ(find_matrix(end_of_input), nullptr);
}

TEST(MatrixTable, CapacityAtEachGrowthPoint) {
  table_reset reset;
  const struct {
    int appends;
    int32_t alloc;
  } points[] = {{1, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}};
  int done = 0;
  for (const auto& p : points) {
    for (; done < p.appends; ++done) {
      matrix_t m{allocate_elements(1), 1, 1, 'A'};
      m.data[0] = done;
      ASSERT_EQ(append_matrix(m), status_ok);
    }
    EXPECT_EQ(mat_alloc, p.alloc) << "after " << p.appends << " appends";
  }
  EXPECT_EQ(find_matrix('A')->data[0], 0) << "the first definition wins";
}

// Room of a mebibyte or more starts at a huge page, so that every 2 MiB of
// it can be one; all of it can be written, and it is freed as any other.
TEST(MatrixTable, LargeRoomStartsAtAHugePage) {
  for (int64_t count : {int64_t{1}, int64_t{262143}, int64_t{262144}, int64_t{262145},
                        int64_t{1} << 20, int64_t{3000000}}) {
    SCOPED_TRACE(count);
    int32_t* data = allocate_elements(count);
    ASSERT_NE(data, nullptr);
    if (count * 4 >= int64_t{1} << 20) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(data) % huge_page_bytes, 0u);
    }
    for (int64_t i = 0; i < count; ++i) data[i] = static_cast<int32_t>(i);
    EXPECT_EQ(data[count - 1], count - 1);
    std::free(data);
  }
}

TEST(MatrixTable, EmptyFirstRowGivesZeroByZeroWithABuffer) {
  table_reset reset;
  byte_source in = string_source("E=[;;]\n\n");
  ASSERT_EQ(read_definitions(in), status_ok);
  ASSERT_EQ(mat_size, 1);
  EXPECT_EQ(mat[0].rows, 0);
  EXPECT_EQ(mat[0].cols, 0);
  EXPECT_NE(mat[0].data, nullptr);
}

TEST(MatrixTable, AFailingLineIsNotStored) {
  table_reset reset;
  byte_source in = string_source("A=[1]\nB=[1 2; 3]\n\n");
  EXPECT_EQ(read_definitions(in), status_invalid);
  EXPECT_EQ(mat_size, 1);
}

}  // namespace
