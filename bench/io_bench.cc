// Reading, printing and evaluating through the in-process seams: bytes per
// second for the definitions and the result line, time per term for a long
// expression.
#include <benchmark/benchmark.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "io/byte_source.h"
#include "io/output_sink.h"
#include "solver/chunk_read.h"
#include "solver/definition_buffer.h"
#include "solver/evaluator.h"
#include "solver/kernel_table.h"
#include "solver/matrix.h"
#include "solver/printer.h"
#include "solver/reader.h"
#include "solver/solve.h"

using namespace mxcalc;

namespace {

// An n x n definition (1000 x 1000 unless given): values in -1000..1000
// (range 0), over the whole int32 range (range 1), in -10^7..10^7 (range 2,
// as products of small values come out), in 0..999 (range 3: no signs, at
// most three digits) or in -50..49 (range 4, as the product workloads'
// factors).
std::string matrix_text(int64_t range, int64_t n = 1000) {
  std::mt19937 rng(3);
  std::string text = "A=[";
  for (int64_t r = 0; r < n; ++r) {
    if (r) text += "; ";
    for (int64_t c = 0; c < n; ++c) {
      if (c) text += ' ';
      uint32_t x = rng();
      int32_t value = range == 0   ? static_cast<int>(x % 2001) - 1000
                      : range == 2 ? static_cast<int>(x % 20000001) - 10000000
                      : range == 3 ? static_cast<int>(x % 1000)
                      : range == 4 ? static_cast<int>(x % 100) - 50
                                   : static_cast<int32_t>(x);
      text += std::to_string(value);
    }
  }
  return text + "]\n\n";
}

void parse_text(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    byte_source in = string_source(text);
    benchmark::DoNotOptimize(read_definitions(in));
    release_table();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_parse(benchmark::State& state) {
  parse_text(state, matrix_text(state.range(0)));
}
BENCHMARK(BM_parse)->Arg(0)->Arg(1)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

// The sizes of the whole-process parse-and-print workloads, 3000 x 3000
// small values and 2000 x 2000 full-range ones; the first is kept in 16 bits
// once it grows past four million values. Each iteration's buffer is fresh
// pages that grow by remapping, as in a run of the program: glibc would
// otherwise raise its mapping threshold after the first iteration's buffer
// is freed and serve the next from its heap, where every growth is a copy
// (12 % of the time). The threshold then stays fixed for later benchmarks.
void BM_parse_workload_size(benchmark::State& state) {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
#endif
  parse_text(state, matrix_text(state.range(0), state.range(1)));
}
BENCHMARK(BM_parse_workload_size)->Args({0, 3000})->Args({1, 2000})->Unit(benchmark::kMillisecond);

// The chunk read of every kernel row that has one, on one row of a million
// values of each range from a memory buffer, in one run so that the rows
// compare interleaved: BM_chunk_read/ROW/RANGE. Where a row's read stops
// (before a number it does not take), one number is read byte by byte.
void chunk_read_text(benchmark::State& state, chunk_reader read_chunks, int64_t range) {
  std::string text = matrix_text(range);
  std::replace(text.begin(), text.end(), ';', ' ');
  std::vector<int32_t> values(text.size() / 2 + 64);
  const auto* begin = reinterpret_cast<const unsigned char*>(text.data()) + 3;  // past "A=["
  const auto* end = reinterpret_cast<const unsigned char*>(text.data()) + text.size();
  for (auto _ : state) {
    const unsigned char* p = begin;
    int32_t* out = values.data();
    while (p < end - 200) {
      chunk_run run = read_chunks(p, static_cast<size_t>(end - p), out,
                                  static_cast<size_t>(values.data() + values.size() - out));
      p += run.bytes;
      out += run.values;
      while (*p == ' ') ++p;
      if (run.bytes > 0) continue;
      bool negative = *p == '-';
      p += negative;
      uint32_t magnitude = 0;
      while (*p >= '0' && *p <= '9') magnitude = magnitude * 10 + (*p++ - '0');
      *out++ = static_cast<int32_t>(negative ? 0 - magnitude : magnitude);
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * (end - begin)));
}

const bool chunk_reads_registered = [] {
  for (const kernel_row* row : available_kernel_rows()) {
    if (row->read_chunks == nullptr) continue;
    std::string name = std::string("BM_chunk_read/") + row->name;
    chunk_reader read_chunks = row->read_chunks;
    benchmark::RegisterBenchmark(
        name.c_str(),
        [read_chunks](benchmark::State& s) { chunk_read_text(s, read_chunks, s.range(0)); })
        ->Arg(0)
        ->Arg(1)
        ->Arg(3)
        ->Arg(4)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

// A sink that drops what it is given.
int discard(output_sink&, const char*, size_t) {
  return 0;
}

void print_text(benchmark::State& state, const std::string& text) {
  byte_source in = string_source(text);
  read_definitions(in);
  static char block[128 * 1024];
  output_sink out{block, sizeof block, 0, 0, discard, nullptr, 0};
  size_t bytes = text.size() - 5;  // the printed line is the definition without "A=" and "\n"
  for (auto _ : state) {
    print_result(*find_matrix('A'), out);
    sink_flush(out);
  }
  release_table();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Every kernel row's printer on a million values of each range, and on the
// nine million small ones of the parse-and-print workload, in one run so
// that the rows compare interleaved: BM_print_row/ROW/RANGE/N.
const bool print_rows_registered = [] {
  for (const kernel_row* row : available_kernel_rows()) {
    std::string name = std::string("BM_print_row/") + row->name;
    std::string row_name = row->name;
    benchmark::RegisterBenchmark(name.c_str(),
                                 [row_name](benchmark::State& s) {
                                   std::string before = kernels().name;
                                   use_kernel_row(row_name);
                                   print_text(s, matrix_text(s.range(0), s.range(1)));
                                   use_kernel_row(before);
                                 })
        ->Args({0, 1000})
        ->Args({1, 1000})
        ->Args({2, 1000})
        ->Args({0, 3000})  // kept in 16 bits
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

// Small values kept in 32 bits (as a computed result is) at every size from
// 256 to 4000 on every row with a writer of its own or none:
// BM_print_int32_size/ROW/N.
const bool print_sizes_registered = [] {
  for (const kernel_row* row : available_kernel_rows()) {
    std::string name = std::string("BM_print_int32_size/") + row->name;
    std::string row_name = row->name;
    auto* b = benchmark::RegisterBenchmark(name.c_str(), [row_name](benchmark::State& s) {
      std::string before = kernels().name;
      use_kernel_row(row_name);
      set_narrow_settings({INT64_MAX, max_staged_values});  // never narrowed
      print_text(s, matrix_text(0, s.range(0)));
      set_narrow_settings(default_narrow_settings);
      use_kernel_row(before);
    });
    for (int n : {256, 512, 1000, 1500, 1700, 1800, 1900, 2048, 2500, 3000, 4000}) b->Arg(n);
    b->Unit(benchmark::kMillisecond);
  }
  return true;
}();

void BM_print(benchmark::State& state) {
  print_text(state, matrix_text(state.range(0)));
}
BENCHMARK(BM_print)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_print_workload_size(benchmark::State& state) {
  print_text(state, matrix_text(state.range(0), state.range(1)));
}
BENCHMARK(BM_print_workload_size)->Args({0, 3000})->Args({1, 2000})->Unit(benchmark::kMillisecond);

void BM_evaluate_per_term(benchmark::State& state) {
  std::string defs;
  std::mt19937 values(3);
  for (char name : std::string("ABCDEFGH")) {
    defs += std::string(1, name) + "=[";
    for (int i = 0; i < 16; ++i) {
      defs += std::to_string(static_cast<int>(values() % 100) - 50) + (i == 15      ? "]\n"
                                                                       : i % 4 == 3 ? "; "
                                                                                    : " ");
    }
  }
  defs += "\n";
  std::mt19937 rng(5);
  std::string expr;
  const int terms = 100000;
  for (int t = 0; t < terms; ++t) {
    if (t) expr += "+-"[rng() % 2];
    int factors = 1 + static_cast<int>(rng() % 3);
    for (int f = 0; f < factors; ++f) expr += std::string(f ? "*" : "") + "ABCDEFGH"[rng() % 8];
  }
  byte_source d = string_source(defs);
  read_definitions(d);
  for (auto _ : state) {
    byte_source in = string_source(expr);
    eval_value out;
    benchmark::DoNotOptimize(eval_sum(in, &out));
    release_value(out);
  }
  release_table();
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * terms));
}
BENCHMARK(BM_evaluate_per_term)->Unit(benchmark::kMillisecond);

}  // namespace
