#include "cases/shrink/search.h"

#include "cases/text/hashing.h"

namespace mxcalc_cases {

shrink_search::shrink_search(predicate fails_same_way, size_t max_runs,
                             const volatile std::sig_atomic_t* stop)
    : fails_same_way_(std::move(fails_same_way)), max_runs_(max_runs), stop_(stop) {}

bool shrink_search::fails(const std::string& text) {
  // With the size, two texts share a key by chance only.
  auto key = std::make_pair(text.size(), fnv1a(text));
  auto known = tried_.find(key);
  if (known != tried_.end()) {
    ++repeats_;
    return known->second;
  }
  if (done()) return false;
  ++runs_;
  bool failed = fails_same_way_(text);
  // An interrupted run says nothing of the text.
  if (stop_ == nullptr || *stop_ == 0) tried_[key] = failed;
  return failed;
}

}  // namespace mxcalc_cases
