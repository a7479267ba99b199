/*
 * Buffers small writes and passes large ones straight to emit, keeping the bytes in order. Every
 * path to emit goes through one check that stops at the first error, so writers need not test for
 * failure and the owner looks at the error once, after the final flush.
 */
#include "io/output_sink.h"

namespace mxcalc {

static void emit_checked(output_sink& sink, const char* data, size_t n) {
  if (sink.error == 0) sink.error = sink.emit(sink, data, n);
}

void sink_flush(output_sink& sink) {
  if (sink.len == 0) return;
  emit_checked(sink, sink.buf, sink.len);
  // Emptied even when the write failed, so that writers can carry on.
  sink.len = 0;
}

void sink_make_room(output_sink& sink) {
  if (sink.block == 0 || sink.len < sink.block) {
    sink_flush(sink);
    return;
  }
  emit_checked(sink, sink.buf, sink.block);
  sink.len -= sink.block;
  std::memmove(sink.buf, sink.buf + sink.block, sink.len);
}

void sink_write(output_sink& sink, const char* data, size_t n) {
  // len stays within cap, so the subtraction cannot wrap. An exact fit leaves the buffer full
  // until the next write needs room.
  if (n <= sink.cap - sink.len) {
    std::memcpy(sink.buf + sink.len, data, n);
    sink.len += n;
    return;
  }
  if (sink.block == 0) {
    sink_flush(sink);
    if (n >= sink.cap) {
      emit_checked(sink, data, n);  // a large block goes straight through
      return;
    }
    std::memcpy(sink.buf, data, n);
    sink.len = n;
    return;
  }
  // Up to the end of the buffered block; whole blocks straight through; the
  // rest buffered.
  size_t head = sink.len < sink.block ? sink.block - sink.len : 0;
  // With block 100, cap 164, 30 bytes buffered and n = 500, head is 70: one block goes out from
  // the buffer, four go straight through and 30 bytes are buffered.
  std::memcpy(sink.buf + sink.len, data, head);
  sink.len += head;
  data += head;
  n -= head;
  sink_make_room(sink);
  // Bytes still in the buffer come before data, so nothing may go straight through past them.
  if (sink.len == 0) {
    for (; n >= sink.block; data += sink.block, n -= sink.block) {
      emit_checked(sink, data, sink.block);
    }
  }
  sink_write(sink, data, n);
}

void write_error_line(output_sink& err, const char* what, int error) {
  sink_write(err, what);
  sink_write(err, ": ");
  sink_write(err, std::strerror(error));
  sink_put(err, '\n');
}

int finish_output(output_sink& out, output_sink& err) {
  sink_flush(out);
  if (out.error == 0) return 0;
  // This only buffers the line in err; the caller has to flush it.
  write_error_line(err, write_error_message, out.error);
  return 1;
}

static int append_to_string(output_sink& sink, const char* data, size_t n) {
  static_cast<std::string*>(sink.ctx)->append(data, n);
  return 0;
}

// The sink points into this object, which is why string_sink cannot be copied.
string_sink::string_sink() {
  sink.buf = block;
  sink.cap = sizeof block;
  sink.emit = append_to_string;
  sink.ctx = &text;
}

// The reference is to the live text, which grows with later writes.
const std::string& string_sink::str() {
  sink_flush(sink);
  return text;
}

}  // namespace mxcalc
