#include "io/output_sink.h"

namespace mxcalc {

void sink_flush(output_sink& sink) {
  if (sink.len == 0) return;
  sink.emit(sink, sink.buf, sink.len);
  sink.len = 0;
}

void sink_write(output_sink& sink, const char* data, size_t n) {
  if (n <= sink.cap - sink.len) {
    std::memcpy(sink.buf + sink.len, data, n);
    sink.len += n;
    return;
  }
  sink_flush(sink);
  if (n >= sink.cap) {
    sink.emit(sink, data, n);  // a large block goes straight through
    return;
  }
  std::memcpy(sink.buf, data, n);
  sink.len = n;
}

static void append_to_string(output_sink& sink, const char* data, size_t n) {
  static_cast<std::string*>(sink.ctx)->append(data, n);
}

string_sink::string_sink() {
  sink.buf = block;
  sink.cap = sizeof block;
  sink.emit = append_to_string;
  sink.ctx = &text;
}

const std::string& string_sink::str() {
  sink_flush(sink);
  return text;
}

}  // namespace mxcalc
