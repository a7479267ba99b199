// Every int32 value through the printer, against std::to_chars: once in
// results large enough for the table of groups of four, once in results
// small enough for the digit pairs. Too slow for the test suite (a few
// minutes); run it by hand after a change to the printer, naming the kernel
// row (kernel_table.h) whose printer to check, the chosen one by default:
//   build/bench/bench/mxcalc_printer_exhaustive [ROW]
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "io/output_sink.h"
#include "solver/kernel_table.h"
#include "solver/matrix.h"
#include "solver/printer.h"

using namespace mxcalc;

namespace {

// Prints the values [first, first + count) in results of `width` values each
// and returns how many results differ from std::to_chars.
uint64_t mismatches(int64_t first, int64_t count, int32_t width) {
  std::vector<int32_t> values(static_cast<size_t>(width));
  uint64_t bad = 0;
  for (int64_t from = first; from < first + count; from += width) {
    std::string expected = "[";
    for (int32_t i = 0; i < width; ++i) {
      values[i] = static_cast<int32_t>(static_cast<uint32_t>(from + i));
      char digits[16];
      if (i > 0) expected += ' ';
      expected.append(digits, std::to_chars(digits, digits + sizeof digits, values[i]).ptr);
    }
    expected += "]\n";
    string_sink out;
    print_result(matrix_t{values.data(), width, 1, 'A'}, out.sink);
    if (out.str() != expected && bad++ < 5) {
      std::printf("results differ from %lld on, in results of %d values\n",
                  static_cast<long long>(from), width);
      std::fflush(stdout);
    }
  }
  return bad;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && use_kernel_row(argv[1]) != 0) {
    std::printf("no kernel row %s on this machine\n", argv[1]);
    return 2;
  }
  std::printf("kernel row %s\n", kernels().name);
  const int64_t all = int64_t{1} << 32;
  const int64_t first = INT32_MIN;
  uint64_t bad = 0;
  for (int32_t width : {1 << 20, 1 << 12}) {  // the table, then the digit pairs
    uint64_t here = mismatches(first, all, width);
    std::printf("results of %d values: %llu differ\n", width,
                static_cast<unsigned long long>(here));
    bad += here;
  }
  return bad == 0 ? 0 : 1;
}
