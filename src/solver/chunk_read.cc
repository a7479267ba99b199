/*
 * Counts down one shared budget of chunks: set to 2, two calls return false, then each returns
 * true until it is set again.
 */
#include "solver/chunk_read.h"

namespace mxcalc {

namespace {

int chunks_before_dense_reads = default_chunks_before_dense_reads;

}  // namespace

void set_chunks_before_dense_reads(int chunks) {
  chunks_before_dense_reads = chunks;
}

bool dense_reads_due() {
  if (chunks_before_dense_reads <= 0) return true;
  --chunks_before_dense_reads;
  return false;
}

}  // namespace mxcalc
