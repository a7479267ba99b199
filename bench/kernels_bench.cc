// The product kernels at a few sizes, in multiply-adds per second (the
// "items" counter), beside Eigen's product of the same int32 matrices.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "solver/kernel_table.h"
#include "solver/product_kernel.h"

#if MXCALC_BENCH_EIGEN
#include <Eigen/Dense>
#endif

using namespace mxcalc;

namespace {

// Values in -50..49, as exercises give them, or over the whole 32-bit range,
// as the results of earlier products are.
std::vector<uint32_t> random_words(size_t count, bool wide) {
  std::mt19937 rng(1);
  std::vector<uint32_t> v(count);
  for (uint32_t& x : v) x = wide ? rng() : rng() % 100 - 50;
  return v;
}

// c = a * b, n x n, by a product kernel or a row's narrow product (whose
// answer, always true for these values, is ignored).
template <typename product>
void run_product(benchmark::State& state, product kernel, bool wide) {
  size_t n = static_cast<size_t>(state.range(0));
  auto a = random_words(n * n, wide), b = random_words(n * n, wide);
  std::vector<uint32_t> c(n * n);
  for (auto _ : state) {
    kernel(a.data(), b.data(), c.data(), n, n, n, product_mode::overwrite);
    benchmark::DoNotOptimize(c.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n * n * n));
}

void run_kernel(benchmark::State& state, product_kernel kernel, bool wide = false) {
  if (kernel == nullptr) {
    state.SkipWithError("kernel not available on this machine");
    return;
  }
  run_product(state, kernel, wide);
}

product_kernel portable_product() {
  for (const kernel_row* row : available_kernel_rows()) {
    if (std::string(row->name) == "portable") return row->product;
  }
  return nullptr;
}

void BM_product_best(benchmark::State& state) {
  run_kernel(state, kernels().product);
}
void BM_product_best_wide(benchmark::State& state) {
  run_kernel(state, kernels().product, true);
}
void BM_product_portable(benchmark::State& state) {
  run_kernel(state, portable_product());
}
BENCHMARK(BM_product_best)->Arg(64)->Arg(257)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_product_best_wide)
    ->Arg(257)
    ->Arg(300)
    ->Arg(600)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_product_portable)->Arg(64)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);

// The sizes every row's products are timed at.
void product_sizes(benchmark::internal::Benchmark* b) {
  for (int n : {256, 300, 600, 1000, 2000}) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

// Every kernel row's product, small and full-range values, in one run, so
// that rows compare interleaved: BM_product_row/ROW/small/N.
const bool rows_registered = [] {
  for (const kernel_row* row : available_kernel_rows()) {
    for (bool wide : {false, true}) {
      std::string name = std::string("BM_product_row/") + row->name + (wide ? "/wide" : "/small");
      product_kernel kernel = row->product;
      product_sizes(benchmark::RegisterBenchmark(
          name.c_str(), [kernel, wide](benchmark::State& s) { run_kernel(s, kernel, wide); }));
    }
  }
  return true;
}();

// Each kernel row's narrow products on their own, values in -50..49, in one
// run: BM_narrow_product/ROW/BITS/N.
const bool narrow_rows_registered = [] {
  for (const kernel_row* row : available_kernel_rows()) {
    for (int bits : {16, 8}) {
      auto narrow = bits == 16 ? row->int16_product : row->int8_product;
      if (narrow == nullptr) continue;
      std::string name = std::string("BM_narrow_product/") + row->name + "/" + std::to_string(bits);
      product_sizes(benchmark::RegisterBenchmark(
          name.c_str(), [narrow](benchmark::State& s) { run_product(s, narrow, false); }));
    }
  }
  return true;
}();

#if MXCALC_BENCH_EIGEN
void BM_product_eigen(benchmark::State& state) {
  using matrix = Eigen::Matrix<int32_t, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
  Eigen::Index n = state.range(0);
  matrix a = matrix::Random(n, n), b = matrix::Random(n, n), c(n, n);
  for (auto _ : state) {
    c.noalias() = a * b;
    benchmark::DoNotOptimize(c.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n * n * n));
}
BENCHMARK(BM_product_eigen)->Arg(64)->Arg(257)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
