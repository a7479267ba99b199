// An output sink collects bytes in a buffer that its owner provides and hands
// them on in blocks, so writers never make one system call per character.
// A sink with a block size hands on exactly that many bytes at a time until
// the final flush, so that a file's writes stay on block boundaries; its
// buffer holds a block and output_sink_min_cap more.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace mxcalc {

struct output_sink {
  char* buf = nullptr;  // owned by whoever made the sink
  size_t cap = 0;       // REQUIRES: at least output_sink_min_cap, and block + it
  size_t len = 0;
  size_t block = 0;  // 0: hand on whatever is buffered
  // Hands on n bytes. Returns 0, or the errno of the write that failed.
  int (*emit)(output_sink& sink, const char* data, size_t n) = nullptr;
  void* ctx = nullptr;
  // The errno of the first failed write, else 0. Once set, later bytes are
  // dropped: what went out is a prefix of what was written.
  int error = 0;
};

// What the program writes, with the reason, when its output is lost.
inline constexpr const char* write_error_message = "Error: cannot write the output";

// Room a writer may ask for at once with sink_reserve: one formatted number.
inline constexpr size_t output_sink_min_cap = 64;

// Hands on what is buffered; the buffer is empty afterwards.
void sink_flush(output_sink& sink);

// Makes room by handing on what may go now: every whole block (the rest, less
// than output_sink_min_cap, moves to the front), or without a block size
// everything. Afterwards sink_room is at least output_sink_min_cap.
void sink_make_room(output_sink& sink);
void sink_write(output_sink& sink, const char* data, size_t n);

inline void sink_write(output_sink& sink, std::string_view text) {
  sink_write(sink, text.data(), text.size());
}

inline void sink_put(output_sink& sink, char c) {
  if (sink.len == sink.cap) sink_make_room(sink);
  sink.buf[sink.len++] = c;
}

// Bytes that fit before the buffer must be flushed.
inline size_t sink_room(const output_sink& sink) {
  return sink.cap - sink.len;
}

// Returns a place for at least n bytes (n <= output_sink_min_cap, or at most
// sink_room); the writer writes there, then hands its end to sink_commit.
inline char* sink_reserve(output_sink& sink, size_t n) {
  if (sink_room(sink) < n) sink_make_room(sink);
  return sink.buf + sink.len;
}

// Takes the bytes written since sink_reserve, up to end.
inline void sink_commit(output_sink& sink, const char* end) {
  sink.len = static_cast<size_t>(end - sink.buf);
}

// Flushes out, then reports a failed write on err as one "Error: " line.
// Returns 0 when every byte went out, else 1 (the exit status).
int finish_output(output_sink& out, output_sink& err);

// Writes "Error: <what>: <the reason for error>\n".
void write_error_line(output_sink& err, const char* what, int error);

// A sink that appends to a string, for tests and for in-process callers.
struct string_sink {
  std::string text;
  char block[4096];
  output_sink sink;
  string_sink();
  string_sink(const string_sink&) = delete;
  string_sink& operator=(const string_sink&) = delete;
  // Flushes and returns everything written so far.
  const std::string& str();
};

}  // namespace mxcalc
