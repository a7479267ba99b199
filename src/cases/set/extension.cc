/*
 * Finds cases that tell a correct solver from one with a known mistake. A mistake is caught when
 * model_solve with it gives another outcome than the expected one. not_caught says which mistakes
 * a set lets through, and catching_cases walks the seeds for cases against them, choosing from
 * each seed's candidates the one that catches the most.
 */
#include "cases/set/extension.h"

#include <algorithm>

namespace mxcalc_cases {

namespace {

// The instance's rewrites worth a try: the instance itself; the breakages,
// only where it has a result (so that the breakage is the case's only
// fault, as make has it); the variations.
std::vector<made_case> candidates(uint32_t seed) {
  made_case plain;
  plain.seed = seed;
  plain.input = instance_at(seed);
  plain.expected = solve_text(plain.input);
  std::vector<made_case> all{plain};
  if (plain.expected.status == 0) {
    for (const auto* list : {&breakages(), &more_breakages()}) {
      for (const rewrite& r : *list) {
        made_case c{seed, r.name, "", r.apply(plain.input), {}};
        c.expected = solve_text(c.input);
        // A breakage that happens to leave the instance valid is dropped.
        if (c.expected.status == 100) all.push_back(std::move(c));
      }
    }
  }
  for (const rewrite& r : variations()) {
    made_case c{seed, "", r.name, r.apply(plain.input), {}};
    // An unchanged text would only repeat the plain instance.
    if (c.input == plain.input) continue;
    c.expected = solve_text(c.input);
    all.push_back(std::move(c));
  }
  return all;
}

}  // namespace

bool catches(std::string_view input, const reference& expected, mistake m) {
  return !(model_solve(input, m) == expected);
}

std::vector<mistake> not_caught(const std::vector<std::string>& inputs,
                                const std::vector<reference>& expected) {
  std::vector<mistake> left;
  for (const mistake_info& m : mistakes()) {
    // Mistakes marked as uncatchable are never reported as left.
    if (m.uncatchable != nullptr) continue;
    bool caught = false;
    for (size_t i = 0; i < inputs.size() && !caught; ++i) {
      // Pairs the two lists by index, so expected needs an entry for every input.
      caught = catches(inputs[i], expected[i], m.kind);
    }
    if (!caught) left.push_back(m.kind);
  }
  return left;
}

extension catching_cases(uint32_t first, const std::vector<mistake>& uncaught, int most) {
  extension found;
  found.left = uncaught;
  uint32_t seed = first % seed_count;
  // Stops when nothing is left, when most cases are found or after extension_seeds seeds;
  // found.left then holds what is still uncaught.
  while (!found.left.empty() && static_cast<int>(found.cases.size()) < most &&
         found.seeds < extension_seeds) {
    ++found.seeds;
    // Of this seed's rewrites, the one that catches the most mistakes left.
    made_case best;
    std::vector<mistake> best_catches;
    for (made_case& c : candidates(seed)) {
      std::vector<mistake> caught;
      for (mistake m : found.left) {
        if (catches(c.input, c.expected, m)) caught.push_back(m);
      }
      // Strictly more, so on a tie the earlier candidate stays: the plain instance, which comes
      // first, wins over its rewrites.
      if (caught.size() > best_catches.size()) {
        best = std::move(c);
        best_catches = std::move(caught);
      }
    }
    seed = (seed + 1) % seed_count;
    if (best_catches.empty()) continue;
    for (mistake m : best_catches) {
      // The search always hits, since best_catches was picked out of found.left.
      found.left.erase(std::find(found.left.begin(), found.left.end(), m));
    }
    found.cases.push_back(std::move(best));
  }
  return found;
}

std::string mistake_names(const std::vector<mistake>& list) {
  std::string names;
  for (mistake m : list) names += std::string(names.empty() ? "" : ", ") + info_of(m).name;
  return names;
}

}  // namespace mxcalc_cases
