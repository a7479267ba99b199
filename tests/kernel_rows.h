// Tests that exercise a kernel run once per row of the kernel table that this
// machine has, that row in use: a suite's fixture derives from KernelRowTest
// and the suite is instantiated with MXCALC_ON_EVERY_KERNEL_ROW.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "solver/kernel_table.h"

namespace mxcalc_test {

struct KernelRowTest : ::testing::TestWithParam<std::string> {
  std::string before;
  void SetUp() override {
    before = mxcalc::kernels().name;
    ASSERT_EQ(mxcalc::use_kernel_row(GetParam()), 0) << GetParam();
  }
  void TearDown() override { mxcalc::use_kernel_row(before); }
};

inline std::vector<std::string> kernel_row_names() {
  std::vector<std::string> names;
  for (const mxcalc::kernel_row* row : mxcalc::available_kernel_rows()) names.push_back(row->name);
  return names;
}

// "avx2-slow-pdep" as a test name can hold it: "avx2_slow_pdep".
inline std::string kernel_row_label(const ::testing::TestParamInfo<std::string>& info) {
  std::string label = info.param;
  for (char& c : label) {
    if (c == '-') c = '_';
  }
  return label;
}

}  // namespace mxcalc_test

#define MXCALC_ON_EVERY_KERNEL_ROW(suite)                                                     \
  INSTANTIATE_TEST_SUITE_P(Rows, suite, ::testing::ValuesIn(mxcalc_test::kernel_row_names()), \
                           mxcalc_test::kernel_row_label)
