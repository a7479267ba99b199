// The same bytes through the solver and through the plain reference model:
// status, output and error text must be identical. The first byte also picks
// the block size of the source, so block edges fall everywhere: the whole
// input, 1 to 7 bytes, or 16 to 64 (wide enough for the fast paths). Inputs of
// an odd size read dense chunks of short numbers three or four to a lane from
// the first chunk on, as only long rows do otherwise. Inputs whose size is a
// multiple of three keep definitions in 16 bits from their first growth,
// staged a few values at a time, as only large ones are otherwise.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "reference_model.h"
#include "solve_driver.h"
#include "solver/chunk_read.h"
#include "solver/definition_buffer.h"
#include "solver/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const unsigned first = data[0];
  size_t chunk = first % 8 == 0 ? size : first < 64 ? first % 8 : 16 + first % 49;
  std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
  mxcalc::set_chunks_before_dense_reads(size % 2 == 1 ? 0
                                                      : mxcalc::default_chunks_before_dense_reads);
  mxcalc::set_narrow_settings(size % 3 == 0 ? mxcalc::narrow_settings{0, 1 + first % 5}
                                            : mxcalc::default_narrow_settings);
  mxcalc_test::run_result real = mxcalc_test::run_solve_chunked(input, chunk);
  mxcalc_test::run_result model = mxcalc_test::reference_solve(input);
  if (!(real == model)) {
    std::fprintf(stderr, "solver: status %d out \"%s\" err \"%s\"\n", real.status, real.out.c_str(),
                 real.err.c_str());
    std::fprintf(stderr, "model:  status %d out \"%s\" err \"%s\"\n", model.status,
                 model.out.c_str(), model.err.c_str());
    std::abort();
  }
  return 0;
}
