// Definition lines: NAME = [ values ; values ... ], blanks (space, tab) around
// the tokens outside the brackets, white space of every kind inside them.
#include "solver/reader.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "solver/byte_flags.h"
#include "solver/chunk_classes.h"
#include "solver/chunk_read.h"
#include "solver/int_reader.h"
#include "solver/kernel_table.h"
#include "solver/matrix.h"
#include "solver/narrow_values.h"
#include "solver/prefault.h"
#include "solver/row_check.h"
#include "solver/status.h"

namespace mxcalc {

namespace {

// Consumes space and tab; returns the first other byte, consumed too.
int next_non_blank(byte_source& in) {
  int c = next_byte(in);
  while (c == ' ' || c == '\t') c = next_byte(in);
  return c;
}

narrow_settings narrow_from = default_narrow_settings;

// The values of one definition, all rows one after the other, read into data.
// A large buffer whose values all fit in 16 bits moves them to narrow, in
// place; data is then a small staging area of its own, moved on to narrow
// each time it fills, until a value that does not fit widens them all again.
struct definition_values {
  int32_t* data = nullptr;
  int64_t size = 0;
  int64_t cap = 0;
  int64_t mapped = 0;  // values whose pages were mapped ahead
  int16_t* narrow = nullptr;
  int64_t narrow_size = 0;
  int64_t narrow_cap = 0;
};

int64_t values_read(const definition_values& buf) {
  return buf.narrow_size + buf.size;
}

void release(definition_values& buf) {
  std::free(buf.data);
  std::free(buf.narrow);
  buf.data = nullptr;
  buf.narrow = nullptr;
}

// The pages of a matrix's values are mapped ahead of them in one call for
// many pages, cheaper than a page fault for each: a quarter mebibyte at a
// time from four mebibytes on, a sixteenth below, down to a buffer of a
// quarter mebibyte (W8's two 1.4 MB matrices read 4 % faster). No further
// ahead, so that peak memory grows by no more than that, or by one huge page
// where they are huge; smaller buffers, often many, fault their few pages in.
constexpr int64_t map_ahead_values = (256 << 10) / sizeof(int32_t);
constexpr int64_t large_values = 16 * map_ahead_values;
constexpr int64_t medium_map_ahead_values = map_ahead_values / 4;

// Grows a definition's buffer to count elements of element_bytes each,
// advised to take huge pages from four mebibytes on, after every move:
// W1's 36 MB of values took 20 ms of page faults in 4 KiB pages, 11 ms less
// in huge ones. nullptr, with data untouched, when that cannot be had.
void* regrow(void* data, int64_t count, size_t element_bytes) {
  if (count < 0 || static_cast<uint64_t>(count) > PTRDIFF_MAX / element_bytes) return nullptr;
  size_t bytes = static_cast<size_t>(count) * element_bytes;
  void* grown = solver_realloc(data, bytes);
  if (grown != nullptr && bytes >= large_values * sizeof(int32_t)) advise_huge_pages(grown, bytes);
  return grown;
}

void map_ahead(definition_values& buf) {
  if (buf.cap < map_ahead_values) return;
  int64_t step = buf.cap < large_values ? medium_map_ahead_values : map_ahead_values;
  if (buf.size + step / 2 < buf.mapped) return;
  int64_t from = std::max(buf.mapped, buf.size);
  int64_t to = std::min(buf.cap, from + step);
  prefault_for_writing(buf.data + from, static_cast<size_t>(to - from) * sizeof(int32_t));
  buf.mapped = to;
}

// The wide values move to the first half of their own buffer, which then
// holds twice as many. The staging area is allocated then, so that no run
// without such a definition has its pages.
int become_narrow(definition_values& buf) {
  int64_t staged = std::clamp<int64_t>(narrow_from.staged_values, 1, max_staged_values);
  void* staging = regrow(nullptr, staged, sizeof(int32_t));
  if (staging == nullptr) return status_no_memory;
  narrow_in_place(buf.data, buf.size);
  buf.narrow = reinterpret_cast<int16_t*>(buf.data);
  buf.narrow_size = buf.size;
  buf.narrow_cap = 2 * buf.cap;
  buf.data = static_cast<int32_t*>(staging);
  buf.size = 0;
  buf.cap = staged;
  buf.mapped = 0;
  return status_ok;
}

// The narrow values widen in their buffer, grown to twice its bytes (or four
// times, when the staged values do not fit in that), and the staged ones
// follow them.
int become_wide(definition_values& buf) {
  int64_t total = values_read(buf);
  int64_t cap = buf.narrow_cap < total ? 2 * buf.narrow_cap : buf.narrow_cap;
  auto* wide = static_cast<int32_t*>(regrow(buf.narrow, cap, sizeof(int32_t)));
  if (wide == nullptr) return status_no_memory;
  widen_in_place(wide, buf.narrow_size);
  std::memcpy(wide + buf.narrow_size, buf.data, static_cast<size_t>(buf.size) * sizeof(int32_t));
  std::free(buf.data);  // the staging area
  buf.narrow = nullptr;
  buf.narrow_size = 0;
  buf.data = wide;
  buf.size = total;
  buf.cap = cap;
  buf.mapped = total;
  return status_ok;
}

// Moves the staged values on to the narrow ones, or all to wide ones.
int unstage(definition_values& buf) {
  if (buf.narrow == nullptr || buf.size == 0) return status_ok;
  if (buf.narrow_cap - buf.narrow_size < buf.size) {
    int64_t cap = 2 * buf.narrow_cap;
    void* grown = regrow(buf.narrow, cap, sizeof(int16_t));
    if (grown == nullptr) return status_no_memory;
    buf.narrow = static_cast<int16_t*>(grown);
    buf.narrow_cap = cap;
  }
  if (!narrow_values(buf.data, buf.size, buf.narrow + buf.narrow_size)) return become_wide(buf);
  buf.narrow_size += buf.size;
  buf.size = 0;
  return status_ok;
}

// A full buffer doubles; one that would reach narrow_from.values, with
// values that all fit in 16 bits, narrows them instead, which doubles its
// room without growing.
int grow(definition_values& buf) {
  if (buf.cap > 0 && 2 * buf.cap >= narrow_from.values &&
      kernels().fits_in_16_bits(reinterpret_cast<const uint32_t*>(buf.data),
                                static_cast<size_t>(buf.size))) {
    return become_narrow(buf);
  }
  int64_t cap = buf.cap == 0 ? 8 : 2 * buf.cap;
  void* grown = regrow(buf.data, cap, sizeof(int32_t));
  if (grown == nullptr) return status_no_memory;
  buf.data = static_cast<int32_t*>(grown);
  buf.cap = cap;
  return status_ok;
}

// The value of the first len (1 to 8) digits of word, first byte lowest. Each
// multiply joins neighbours, the first digit of a pair being the more
// significant: 2561 = 10 * 2^8 + 1, 6553601 = 100 * 2^16 + 1 and
// 42949672960001 = 10000 * 2^32 + 1.
uint32_t digits_value(uint64_t word, int len) {
  uint64_t v = (word & 0x0F0F0F0F0F0F0F0Fu) << (8 * (8 - len));  // zero bytes lead
  v = ((v * 2561) >> 8) & 0x00FF00FF00FF00FFu;                   // pairs
  v = ((v * 6553601) >> 16) & 0x0000FFFF0000FFFFu;               // fours
  return static_cast<uint32_t>((v * 42949672960001u) >> 32);     // eight
}

constexpr uint64_t powers_of_ten[9] = {1,      10,      100,      1000,     10000,
                                       100000, 1000000, 10000000, 100000000};

// The bytes read_number looks at: a sign, sixteen digits and the byte after.
constexpr size_t number_bytes = 18;

uint64_t load_word(const unsigned char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The value of the len (1 to 16) digits at d, reduced to 32 bits: below
// 10^16 it fits in 64, so it wraps exactly as the digit-by-digit read does
// (10^16 is not 0 modulo 2^32: longer numbers take that read). Reads 16
// bytes at d when len > 8, else 8.
[[gnu::always_inline]] inline uint32_t digits_at(const unsigned char* d, int len) {
  uint64_t value = digits_value(load_word(d), std::min(len, 8));
  if (len > 8) value = value * powers_of_ten[len - 8] + digits_value(load_word(d + 8), len - 8);
  return static_cast<uint32_t>(value);
}

// magnitude, negated modulo 2^32 when negative (0 or 1), without a branch.
int32_t with_sign(uint32_t magnitude, uint32_t negative) {
  return static_cast<int32_t>((magnitude ^ (0u - negative)) + negative);
}

// The bytes read_short_number looks at: a sign, five digits.
constexpr size_t short_number_bytes = 6;
// The most bytes a short number takes: a sign and four digits. A longer one
// tells the row's loop to take the word read first.
constexpr int short_number_longest = 5;

// Reads a number of one to four digits at p digit by digit: quicker than the
// word read for the short numbers of most matrices, whose lengths vary
// little. Returns the bytes taken, 0 when no digit follows (a sign stays
// unread), -1 for a longer number. Needs short_number_bytes readable at p.
int read_short_number(const unsigned char* p, int32_t* value) {
  uint32_t negative = *p == '-';
  uint32_t signed_ = negative | (*p == '+');
  const unsigned char* d = p + signed_;
  uint32_t magnitude = d[0] - '0';
  if (magnitude > 9) return 0;
  int len = 1;
  for (; len < 5; ++len) {
    uint32_t digit = d[len] - '0';
    if (digit > 9) break;
    magnitude = magnitude * 10 + digit;
  }
  if (len == 5) return -1;
  *value = with_sign(magnitude, negative);
  return static_cast<int>(signed_) + len;
}

// read_number for numbers of sixteen bytes or more, sign included: the sign
// first, then up to sixteen digits after it.
int read_long_number(const unsigned char* p, int32_t* value) {
  uint32_t negative = *p == '-';
  uint32_t signed_ = negative | (*p == '+');
  const unsigned char* d = p + signed_;
  int len = leading_digits(load_word(d));
  if (len == 0) return 0;
  if (len == 8) {
    len += leading_digits(load_word(d + 8));
    if (len == 16 && is_digit(d[16])) return -1;
  }
  *value = with_sign(digits_at(d, len), negative);
  return static_cast<int>(signed_) + len;
}

// Reads one number of at most 16 digits at p from two 8-byte loads, with no
// loop over its digits; needs number_bytes readable at p, so that the byte
// that ends the number is seen too. Returns the bytes taken: 0 when no digit
// follows (a sign stays unread), -1 for a longer number. Where the number
// ends is found in the words at p itself, a sign taken for a digit, so that
// the next number's place waits on one load and a few operations, not on the
// sign and then a load after it (full-range rows in the portable build: 0.89
// to 1.0 GB/s). Keeps in step with read_int; the equivalence tests are
// Definitions.* in solve_test.cc and BlockEdges.* against the reference model.
[[gnu::always_inline]] inline int read_number(const unsigned char* p, int32_t* value) {
  uint64_t head = load_word(p);
  uint32_t first = static_cast<uint32_t>(head & 0xFF);
  uint32_t negative = first == '-';
  uint32_t signed_ = negative | (first == '+');
  // A sign becomes ';' or '=' here: no borrow into the next byte, and its
  // own flag is cleared.
  uint64_t others =
      first_non_digit_bytes(head | (0x30u & (0u - signed_))) & ~uint64_t{signed_ << 7};
  int end = 8;
  if (others != 0) {
    end = std::countr_zero(others) / 8;
  } else {
    uint64_t later = first_non_digit_bytes(load_word(p + 8));
    if (later == 0) return read_long_number(p, value);
    end += std::countr_zero(later) / 8;
  }
  int len = end - static_cast<int>(signed_);
  if (len == 0) return 0;
  *value = with_sign(digits_at(p + signed_, len), negative);
  return end;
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

// Room for at least one more value: the staging area moved on, or the wide
// buffer's next pages mapped and, when full, the buffer grown.
int make_room(definition_values& buf) {
  if (buf.narrow != nullptr) return buf.size == buf.cap ? unstage(buf) : status_ok;
  map_ahead(buf);
  return buf.size == buf.cap ? grow(buf) : status_ok;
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

void set_narrow_settings(narrow_settings settings) {
  narrow_from = settings;
}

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
