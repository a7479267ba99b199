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

// A source over text that the caller keeps alive while the source is in use.
byte_source string_source(std::string_view text);

}  // namespace mxcalc
