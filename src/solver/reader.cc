// The grammar of definition lines: NAME = [ values ; values ... ], blanks
// (space, tab) around the tokens outside the brackets, white space of every
// kind inside them. The values go into a definition buffer
// (definition_buffer.h), read by the chunk reads where the kernel row has
// them, else by the word reads (word_number.h), else byte by byte.
#include "solver/reader.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "solver/byte_flags.h"
#include "solver/chunk_classes.h"
#include "solver/chunk_read.h"
#include "solver/definition_buffer.h"
#include "solver/int_reader.h"
#include "solver/kernel_table.h"
#include "solver/matrix.h"
#include "solver/row_check.h"
#include "solver/status.h"
#include "solver/word_number.h"

namespace mxcalc {

namespace {

// Consumes space and tab; returns the first other byte, consumed too.
int next_non_blank(byte_source& in) {
  int c = next_byte(in);
  while (c == ' ' || c == '\t') c = next_byte(in);
  return c;
}

// Numbers one space apart, read without the checks the row's loop makes for
// each number: the loops a row of values spends its time in where chunks are
// not read, one for short numbers and one for long ones. Stops before
// anything else, before a number the reader does not take, after a short
// number among long ones, or at until (where a chunk read is worth trying
// again); advances p and out.
template <bool long_numbers>
void read_spaced_numbers(const unsigned char*& p, const unsigned char* end,
                         const unsigned char* until, int32_t*& out, int32_t* out_end) {
  constexpr size_t needs = long_numbers ? number_bytes : short_number_bytes;
  while (out < out_end && p < until) {
    size_t left = static_cast<size_t>(end - p);
    if (left <= needs || *p != ' ') return;
    int taken = long_numbers ? read_number(p + 1, out) : read_short_number(p + 1, out);
    if (taken <= 0) return;
    p += 1 + taken;
    ++out;
    if (long_numbers && taken <= short_number_longest) return;
  }
}

// Reads the numbers that lie wholly inside the current block, the byte after
// each one included, into buf up to its capacity. Returns true when the row
// ended there; false when the careful read must look at the block's edge, or
// the buffer is full.
// The scalar step keeps in step with read_int; the equivalence test is
// BlockEdges.EveryTokenAtEveryOffsetOfNarrowAndWideWindows.
bool read_row_in_block(byte_source& in, definition_values& buf) {
  byte_cursor at = cursor_of(in);  // no refill here: the careful read does that
  const unsigned char*& p = at.cur;
  const unsigned char* const end = at.end;
  int32_t* out = buf.data + buf.size;
  int32_t* const out_end = buf.data + buf.cap;
  bool row_ended = false;
  const unsigned char* next_chunk = p;  // where a chunk read is worth trying again
  bool long_numbers = false;            // the word read took more than five bytes for the last one
  const chunk_reader read_chunks = kernels().read_chunks;
  while (out < out_end) {
    while (p < end && is_c_space(*p)) ++p;  // consumed, as the careful read would
    if constexpr (std::endian::native == std::endian::little) {
      if (read_chunks != nullptr && p >= next_chunk) {
        chunk_run run = read_chunks(p, available(at), out, static_cast<size_t>(out_end - out));
        p += run.bytes;
        out += run.values;
        next_chunk = p + chunk_bytes;  // not before the chunk it stopped at is behind
        if (run.bytes > 0) continue;
      }
      if (available(at) >= number_bytes) {
        // Either read takes any number it can; the last number's length
        // tells which is likely the quicker for this one.
        int taken = long_numbers ? -1 : read_short_number(p, out);
        if (taken < 0) {
          taken = read_number(p, out);
          long_numbers = taken > short_number_longest;
        } else {
          long_numbers = false;
        }
        if (taken == 0) {
          row_ended = true;
          break;
        }
        if (taken > 0) {
          p += taken;
          ++out;
          const unsigned char* until = read_chunks != nullptr ? next_chunk : end;
          if (long_numbers) {
            read_spaced_numbers<true>(p, end, until, out, out_end);
          } else {
            read_spaced_numbers<false>(p, end, until, out, out_end);
          }
          continue;
        }
      }
    }
    const unsigned char* t = p;
    if (t < end && (*t == '+' || *t == '-')) ++t;
    if (t == end) break;
    if (!is_digit(*t)) {  // the row ends here; a sign stays unread
      row_ended = true;
      break;
    }
    uint32_t magnitude = 0;  // wraps modulo 2^32, as the arithmetic does
    while (t < end && is_digit(*t)) magnitude = magnitude * 10u + (*t++ - '0');
    if (t == end) break;  // the number may go on in the next block
    *out++ = static_cast<int32_t>(*p == '-' ? 0u - magnitude : magnitude);
    p = t;
  }
  sync(at);
  buf.size = out - buf.data;
  return row_ended;
}

// Reads integers until one fails, appending them. Sets *count.
int read_row(byte_source& in, definition_values& buf, int64_t* count) {
  int64_t start = values_read(buf);
  for (;;) {
    if (make_room(buf) != status_ok) return status_no_memory;
    if (read_row_in_block(in, buf)) break;
    if (buf.size == buf.cap) continue;
    int32_t value;
    if (!read_int(in, &value)) break;
    buf.data[buf.size++] = value;
  }
  *count = values_read(buf) - start;
  return status_ok;
}

// Reads the rows after '[' up to and including ']'. Sets *cols and *rows.
int read_rows(byte_source& in, definition_values& buf, int64_t* cols, int64_t* rows) {
  if (read_row(in, buf, cols) != status_ok) return status_no_memory;
  *rows = 1;
  for (;;) {
    int c = next_non_blank(in);
    if (c == ']') return status_ok;
    if (c != ';') return status_invalid;
    int64_t count;
    if (read_row(in, buf, &count) != status_ok) return status_no_memory;
    if (count != *cols) return status_invalid;
    ++*rows;
  }
}

// After the name: "=", "[", the rows, and nothing but blanks up to the newline.
// Sets *shape, and the values in *buf when buf is given; else only checks them.
int read_body(byte_source& in, definition_values* buf, matrix_t* shape) {
  if (next_non_blank(in) != '=') return status_invalid;
  if (next_non_blank(in) != '[') return status_invalid;
  if (buf != nullptr && buf->cap == 0 && grow(*buf) != status_ok) return status_no_memory;
  int64_t cols, rows;
  int status = buf != nullptr ? read_rows(in, *buf, &cols, &rows) : check_rows(in, &cols, &rows);
  if (status == status_ok && buf != nullptr) status = unstage(*buf);
  if (status != status_ok) return status;
  if (next_non_blank(in) != '\n') return status_invalid;
  if (cols == 0) rows = 0;  // an empty first row makes a 0 x 0 matrix
  if (cols > INT32_MAX || rows > INT32_MAX) return status_no_memory;
  shape->cols = static_cast<int32_t>(cols);
  shape->rows = static_cast<int32_t>(rows);
  return status_ok;
}

}  // namespace

// A later definition of a defined name can never be used: it is checked in
// full, and not kept.
int read_definitions(byte_source& in) {
  for (;;) {
    int c = next_non_blank(in);
    if (c == '\n') return status_ok;
    if (c < 'A' || c > 'Z') return status_invalid;
    bool keep = find_matrix(c) == nullptr;
    definition_values buf;
    matrix_t m{nullptr, 0, 0, static_cast<char>(c)};
    int status = read_body(in, keep ? &buf : nullptr, &m);
    if (status == status_ok && keep) {
      // The table owns the values now; release frees a staging area.
      if (buf.narrow != nullptr) {
        m.narrow = buf.narrow;
        buf.narrow = nullptr;
      } else {
        m.data = buf.data;
        buf.data = nullptr;
      }
      status = append_matrix(m);
    }
    release(buf);
    if (status != status_ok) return status;
  }
}

}  // namespace mxcalc
