// Reading, printing and evaluating through the in-process seams: bytes per
// second for the definitions and the result line, time per term for a long
// expression.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "io/byte_source.h"
#include "io/output_sink.h"
#include "solver/evaluator.h"
#include "solver/matrix.h"
#include "solver/printer.h"
#include "solver/reader.h"
#include "solver/solve.h"

using namespace mxcalc;

namespace {

std::string matrix_text(int rows, int cols, int lo, int hi) {
  std::mt19937 rng(3);
  std::string text = "A=[";
  for (int r = 0; r < rows; ++r) {
    if (r) text += "; ";
    for (int c = 0; c < cols; ++c) {
      if (c) text += ' ';
      text += std::to_string(lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1)));
    }
  }
  return text + "]\n\n";
}

void BM_parse(benchmark::State& state) {
  std::string text = matrix_text(1000, 1000, -1000, 1000);
  for (auto _ : state) {
    byte_source in = string_source(text);
    benchmark::DoNotOptimize(read_definitions(in));
    release_table();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_parse)->Unit(benchmark::kMillisecond);

// A sink that drops what it is given.
void discard(output_sink&, const char*, size_t) {}

void BM_print(benchmark::State& state) {
  std::string text = matrix_text(1000, 1000, -1000, 1000);
  byte_source in = string_source(text);
  read_definitions(in);
  static char block[128 * 1024];
  output_sink out{block, sizeof block, 0, discard, nullptr};
  size_t bytes = text.size() - 5;  // the printed line is the definition without "A=" and "\n"
  for (auto _ : state) {
    print_result(*find_matrix('A'), out);
    sink_flush(out);
  }
  release_table();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_print)->Unit(benchmark::kMillisecond);

void BM_evaluate_per_term(benchmark::State& state) {
  std::string defs;
  for (char name : std::string("ABCDEFGH")) {
    std::string m = matrix_text(4, 4, -50, 49);
    defs += name + m.substr(1, m.size() - 2);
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
