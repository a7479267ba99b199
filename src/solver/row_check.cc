// Inside the brackets only digits, signs and white space belong to a row: a
// number starts at every digit that follows a non-digit, and a sign must be
// followed by a digit. The first other byte ends the row and must be ';' or
// ']'. Eight bytes are classified at a time, one flag bit per byte.
// Where AVX2 classifies them, sixty-four bytes at a time. Keeps in step with
// read_int's grammar; the equivalence test is RowCheck.* in
// row_check_test.cc, against the full reader.
#include "solver/row_check.h"

#include "solver/kernel_table.h"

#include <bit>
#include <cstring>

#include "solver/byte_flags.h"
#include "solver/chunk_classes.h"
#include "solver/int_reader.h"
#include "solver/status.h"

namespace mxcalc {

namespace {

constexpr uint64_t high_bits = byte_high_bits;

struct row_state {
  int64_t cols = -1;  // the first row's count, once it is known
  int64_t rows = 0;
  int64_t count = 0;  // numbers in the row so far
  bool after_digit = false;
  bool after_sign = false;
};

// A byte that ends the row. Returns 1 at ']', 0 at ';', -1 on an error.
int end_row(row_state& st, int c) {
  if (st.after_sign || (c != ';' && c != ']')) return -1;
  if (st.cols < 0) st.cols = st.count;
  if (st.count != st.cols) return -1;
  ++st.rows;
  st.count = 0;
  st.after_digit = false;
  return c == ']' ? 1 : 0;
}

// One byte at a time, from any source position.
int scan_byte(row_state& st, int c) {
  if (is_digit(c)) {
    st.count += !st.after_digit;
    st.after_digit = true;
    st.after_sign = false;
    return 0;
  }
  if (st.after_sign) return -1;  // a sign with no digit after it
  st.after_digit = false;
  if (c == '+' || c == '-') {
    st.after_sign = true;
    return 0;
  }
  if (is_c_space(c)) return 0;
  return end_row(st, c);
}

// Eight bytes at p, with the byte after them. Returns as scan_byte, having
// consumed through the row's end when there is one (sets *used).
int scan_word(row_state& st, const unsigned char* p, int* used) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  uint64_t digits = digit_bytes(w);
  uint64_t signs = bytes_equal(w, '+') | bytes_equal(w, '-');
  uint64_t ends = ~(digits | signs | space_bytes(w)) & high_bits;
  uint64_t carry = st.after_digit ? 0x80u : 0u;
  uint64_t starts = digits & ~((digits << 8) | carry);
  uint64_t next_digits = (digits >> 8) | (is_digit(p[8]) ? high_bits << 56 : 0);
  uint64_t bad_signs = signs & ~next_digits;
  uint64_t before_end = ends == 0 ? ~0ull : (ends & (0 - ends)) - 1;
  if (bad_signs & before_end) return -1;
  st.count += flagged_bytes(starts & before_end);
  if (ends == 0) {
    *used = 8;
    st.after_digit = (digits >> 63) != 0;
    st.after_sign = false;  // a sign in the last byte has its digit in p[8]
    return 0;
  }
  int at = std::countr_zero(ends) / 8;
  *used = at + 1;
  st.after_sign = false;
  return end_row(st, p[at]);
}

// Sixty-four bytes at p, with the byte after them: scan_word on bitmaps, and
// every row end among them from the same bitmaps (the rows of small
// matrices are a few bytes each).
int scan_chunk(row_state& st, const unsigned char* p, int* used, const kernel_row& k) {
  chunk_classes c = k.classify_chunk(p);
  uint64_t ends = ~(c.digits | c.signs | c.spaces);
  uint64_t starts = c.digits & ~((c.digits << 1) | (st.after_digit ? 1u : 0u));
  uint64_t next_digits = (c.digits >> 1) | (is_digit(p[chunk_bytes]) ? uint64_t{1} << 63 : 0);
  uint64_t bad_signs = c.signs & ~next_digits;
  uint64_t ahead = ~uint64_t{0};  // the bytes not yet looked at
  for (;;) {
    uint64_t end = ends & ahead & (0 - (ends & ahead));  // the next one, if any
    uint64_t before_end = end == 0 ? ahead : (end - 1) & ahead;
    if (bad_signs & before_end) return -1;
    st.count += k.chunk_bit_count(starts & before_end);
    st.after_sign = false;  // a sign in the last byte has its digit in p[64]
    if (end == 0) {
      *used = chunk_bytes;
      st.after_digit = (c.digits >> 63) != 0;
      return 0;
    }
    int at = std::countr_zero(end);
    int done = end_row(st, p[at]);
    if (done != 0) {
      *used = at + 1;
      return done;
    }
    ahead = (~uint64_t{0} << at) << 1;  // none left after byte 63
  }
}

}  // namespace

int check_rows(byte_source& in, int64_t* cols, int64_t* rows) {
  row_state st;
  for (;;) {
    int done = 0;
    constexpr bool little_endian = std::endian::native == std::endian::little;
    // scan_chunk reads sixty-four bytes and the one after them.
    const kernel_row& k = kernels();
    while (k.classify_chunk != nullptr && done == 0 && !st.after_sign &&
           available(in) > chunk_bytes) {
      int used = 0;
      done = scan_chunk(st, in.cur, &used, k);
      in.cur += used;
    }
    // scan_word reads eight bytes and the one after them.
    while (little_endian && done == 0 && !st.after_sign && available(in) >= 9) {
      int used = 0;
      done = scan_word(st, in.cur, &used);
      in.cur += used;
    }
    if (done == 0) done = scan_byte(st, next_byte(in));
    if (done < 0) return status_invalid;
    if (done == 1) break;
  }
  *cols = st.cols;
  *rows = st.rows;
  return status_ok;
}

}  // namespace mxcalc
