// The search of a shrink: a predicate says whether a candidate text still
// fails as the original did, and the search asks it about each text once
// (a text tried before gets its earlier answer, without a run). reduce()
// removes items from a list while the text built from the rest still
// fails: halves first, then ever smaller chunks, down to single items, so
// that where it ends no single item can go (1-minimal), unless the runs ran
// out.
#pragma once

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mxcalc_cases {

class shrink_search {
 public:
  using predicate = std::function<bool(const std::string& text)>;

  // At most max_runs calls of fails_same_way; none once *stop is nonzero.
  shrink_search(predicate fails_same_way, size_t max_runs, const volatile std::sig_atomic_t* stop);

  bool fails(const std::string& text);
  bool done() const {
    return runs_ >= max_runs_ || (stop_ != nullptr && *stop_ != 0) ||
           std::chrono::steady_clock::now() >= deadline_;
  }
  // No run begins after the deadline.
  void set_deadline(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }
  size_t runs() const { return runs_; }
  size_t repeats() const { return repeats_; }  // answers given from what was tried

  template <typename T, typename Build>
  void reduce(std::vector<T>& items, size_t keep, Build build);

 private:
  predicate fails_same_way_;
  size_t max_runs_;
  const volatile std::sig_atomic_t* stop_;
  size_t runs_ = 0, repeats_ = 0;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  // Each text tried, by its size and hash: a text of a megabyte is not
  // kept once per run.
  std::map<std::pair<size_t, uint64_t>, bool> tried_;
};

template <typename T, typename Build>
void shrink_search::reduce(std::vector<T>& items, size_t keep, Build build) {
  size_t chunks = 2;
  while (items.size() > keep && !done()) {
    size_t size = (items.size() + chunks - 1) / chunks;
    bool removed = false;
    for (size_t start = 0; start < items.size() && !removed && !done(); start += size) {
      std::vector<T> rest(items.begin(), items.begin() + static_cast<long>(start));
      rest.insert(rest.end(),
                  items.begin() + static_cast<long>(std::min(start + size, items.size())),
                  items.end());
      if (rest.size() >= keep && fails(build(rest))) {
        items = std::move(rest);
        chunks = std::max<size_t>(chunks - 1, 2);
        removed = true;
      }
    }
    if (removed) continue;
    if (size == 1) break;
    chunks = std::min(chunks * 2, items.size());
  }
}

}  // namespace mxcalc_cases
