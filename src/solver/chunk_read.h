// Numbers read sixty-four bytes at a time: each chunk is classified at once,
// and its numbers are converted several per register. The avx2 rows convert
// four to eight short ones (up to four digits) from one shuffle, longer ones
// (up to sixteen digits) two per 256-bit register; where a chunk holds few
// numbers, most likely long ones, the chunks that follow lie at fixed 64-byte
// steps and each takes the numbers that start in it. The avx512 row reads
// all chunks so (isa/avx512/chunk_read.cc). The rows of the kernel table that
// have it give it as read_chunks (kernel_table.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace mxcalc {

struct chunk_run {
  size_t bytes = 0;   // taken: through the last number, or the white space after it
  size_t values = 0;  // written
};

// Reads chunk after chunk from p, each up to its last white space, while each
// holds nothing but numbers of at most 16 digits and white space, the bytes
// the row reads at the next one (80 to 144) are there and room is left for
// its values.
// Stops before a chunk with anything else (a row's end, a stray byte, a sign
// without its digit, a longer number): the value-by-value read takes over
// there. p[-1] is not a digit or a sign. Keeps in step with read_int; the
// equivalence test is BlockEdges.EveryTokenAtEveryOffsetOfNarrowAndWideWindows.
using chunk_reader = chunk_run (*)(const unsigned char* p, size_t available, int32_t* out,
                                   size_t room);

// Chunks of short numbers are read twelve or sixteen at a time, three or four
// to a 16-byte lane, once this many such chunks have been read two to 12
// bytes: the table it takes is built then. Tests set it (0: from the first
// such chunk) to reach both ways.
inline constexpr int default_chunks_before_dense_reads = 1 << 14;
void set_chunks_before_dense_reads(int chunks);

// Counts one such chunk: true once the count set above is used up.
bool dense_reads_due();

}  // namespace mxcalc
