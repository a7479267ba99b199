// run_solve(input) runs the solver in-process on a string and returns its
// status and both streams, so a test reads as input, then expected bytes.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "io/byte_source.h"
#include "io/output_sink.h"
#include "reference_model.h"
#include "solver/solve.h"
#include "solver/solve_text.h"

namespace mxcalc_test {

inline run_result run_solve(std::string_view input) {
  mxcalc::solve_outcome o = mxcalc::solve_text(input);
  return {o.status, o.out, o.err};
}

}  // namespace mxcalc_test

namespace mxcalc_test {

// A source that hands out its text a few bytes at a time (the first piece may
// be shorter), so every block edge falls everywhere once: readers must give
// the same result as from one block. Each window is a heap block of its exact
// size, so the sanitizer build catches a read past its end.
struct trickle_source {
  std::string_view text;
  size_t chunk;
  size_t pos = 0;
  std::unique_ptr<unsigned char[]> window;
  mxcalc::byte_source src;

  trickle_source(std::string_view t, size_t c, size_t first = 0) : text(t), chunk(c) {
    src.fill = fill;
    src.ctx = this;
    take(std::string_view(), std::min(first, text.size()));
  }
  trickle_source(const trickle_source&) = delete;
  trickle_source& operator=(const trickle_source&) = delete;

  // The next window: the kept bytes, then up to n new ones.
  size_t take(std::string_view kept, size_t n) {
    std::string_view more = text.substr(pos, n);
    pos += more.size();
    auto next = std::make_unique<unsigned char[]>(kept.size() + more.size());
    std::copy(kept.begin(), kept.end(), next.get());
    std::copy(more.begin(), more.end(), next.get() + kept.size());
    window = std::move(next);
    src.cur = window.get();
    src.end = src.cur + kept.size() + more.size();
    return more.size();
  }

  static size_t fill(mxcalc::byte_source& s) {
    auto& self = *static_cast<trickle_source*>(s.ctx);
    std::string kept(reinterpret_cast<const char*>(s.cur), static_cast<size_t>(s.end - s.cur));
    return self.take(kept, self.chunk);
  }
};

inline run_result run_solve_chunked(std::string_view input, size_t chunk, size_t first = 0) {
  trickle_source in(input, chunk, first);
  mxcalc::string_sink out, err;
  int status = mxcalc::solve(in.src, out.sink, err.sink);
  return {status, out.str(), err.str()};
}

}  // namespace mxcalc_test
