// A byte source hands out its input a block at a time. Readers keep the cursor
// in a local while they scan a block and ask for more only at its end, so one
// stream can be read byte by byte and number by number without a copy.
#pragma once

#include <cstddef>
#include <string_view>

namespace mxcalc {

inline constexpr int end_of_input = -1;

struct byte_source {
  const unsigned char* cur = nullptr;  // next unread byte
  const unsigned char* end = nullptr;  // one past the last byte available
  // Makes more bytes available after `end`. The unread bytes [cur, end) are
  // kept, though they may move (cur and end are updated). Returns the number of
  // new bytes, 0 at end of input or on a read error.
  // REQUIRES: fewer than byte_source_carry unread bytes are left.
  size_t (*fill)(byte_source& src) = nullptr;
  void* ctx = nullptr;
  // The errno of a read that failed, else 0. A failed read ends the input for
  // good, so what was read before it must not be taken for the whole input:
  // whoever reads the source checks this once at the end.
  int error = 0;
};

// What the program writes, with the reason, when its input cannot be read.
inline constexpr const char* read_error_message = "Error: cannot read the input";

// The most unread bytes a reader may hold back when it asks for more.
inline constexpr size_t byte_source_carry = 16;

// The read window protocol, for every reader: refill when cur == end; the
// source may move its window, so pointers into it are taken again after a
// refill; a fast path that loads several bytes at once first checks that
// they are available (a source over a caller's string has no padding).

// Bytes readable at src.cur without a refill.
inline size_t available(const byte_source& src) {
  return static_cast<size_t>(src.end - src.cur);
}

// Refills until at least n bytes are readable at src.cur or the input ends.
// Returns whether they are there. REQUIRES: n <= byte_source_carry.
inline bool ensure_available(byte_source& src, size_t n) {
  while (available(src) < n && src.fill(src) > 0) {
  }
  return available(src) >= n;
}

// Returns the next byte and consumes it, or end_of_input.
inline int next_byte(byte_source& src) {
  if (src.cur == src.end && src.fill(src) == 0) return end_of_input;
  return *src.cur++;
}

// Returns the next byte without consuming it, or end_of_input.
inline int peek_byte(byte_source& src) {
  if (src.cur == src.end && src.fill(src) == 0) return end_of_input;
  return *src.cur;
}

// A reader's own copy of the position, kept in locals while it scans so that
// reading a byte is not a store to the source and a reload. It is handed back
// with sync before anyone else reads the source.
struct byte_cursor {
  const unsigned char* cur;
  const unsigned char* end;
  byte_source* src;
};

inline byte_cursor cursor_of(byte_source& src) {
  return {src.cur, src.end, &src};
}

inline size_t available(const byte_cursor& in) {
  return static_cast<size_t>(in.end - in.cur);
}

inline void sync(byte_cursor& in) {
  in.src->cur = in.cur;
}

// Refills the source and takes its window again, even at the end (the
// window may have moved). Returns the number of new bytes.
inline size_t refill(byte_cursor& in) {
  sync(in);
  size_t more = in.src->fill(*in.src);
  in.cur = in.src->cur;
  in.end = in.src->end;
  return more;
}

inline int next_byte(byte_cursor& in) {
  if (in.cur == in.end && refill(in) == 0) return end_of_input;
  return *in.cur++;
}

// A source over text that the caller keeps alive while the source is in use.
byte_source string_source(std::string_view text);

}  // namespace mxcalc
