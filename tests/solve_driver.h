// run_solve(input) runs the solver in-process on a string and returns its
// status and both streams, so a test reads as input, then expected bytes.
#pragma once

#include <string_view>

#include "io/byte_source.h"
#include "io/output_sink.h"
#include "reference_model.h"
#include "solver/solve.h"

namespace mxcalc_test {

inline run_result run_solve(std::string_view input) {
  mxcalc::byte_source in = mxcalc::string_source(input);
  mxcalc::string_sink out, err;
  int status = mxcalc::solve(in, out.sink, err.sink);
  return {status, out.str(), err.str()};
}

inline run_result solved(std::string_view line) {
  return {0, std::string(line), ""};
}
inline const run_result invalid{100, "", "Error: Chybny vstup!\n"};

}  // namespace mxcalc_test

namespace mxcalc_test {

// A source that hands out its text a few bytes at a time, so every block edge
// falls everywhere once: readers must give the same result as from one block.
struct trickle_source {
  std::string_view text;
  size_t chunk;
  size_t pos = 0;
  std::string window;
  mxcalc::byte_source src;

  trickle_source(std::string_view t, size_t c) : text(t), chunk(c) {
    src.cur = src.end = reinterpret_cast<const unsigned char*>(window.data());
    src.fill = fill;
    src.ctx = this;
  }
  trickle_source(const trickle_source&) = delete;
  trickle_source& operator=(const trickle_source&) = delete;

  static size_t fill(mxcalc::byte_source& s) {
    auto& self = *static_cast<trickle_source*>(s.ctx);
    std::string kept(reinterpret_cast<const char*>(s.cur), static_cast<size_t>(s.end - s.cur));
    std::string_view more = self.text.substr(self.pos, self.chunk);
    self.pos += more.size();
    self.window = kept + std::string(more);
    s.cur = reinterpret_cast<const unsigned char*>(self.window.data());
    s.end = s.cur + self.window.size();
    return more.size();
  }
};

inline run_result run_solve_chunked(std::string_view input, size_t chunk) {
  trickle_source in(input, chunk);
  mxcalc::string_sink out, err;
  int status = mxcalc::solve(in.src, out.sink, err.sink);
  return {status, out.str(), err.str()};
}

}  // namespace mxcalc_test
