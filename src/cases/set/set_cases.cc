/*
 * Loads a set's cases in the order list_cases names them, stopping at the first file that is
 * refused, and finds the size of the longest reference text.
 */
#include "cases/set/set_cases.h"

#include <unistd.h>

#include <algorithm>

#include "cases/set/case_files.h"
#include "cases/set/set_files.h"

namespace mxcalc_cases {

namespace fs = std::filesystem;

bool load_set_cases(const fs::path& dir, std::vector<set_case>* cases, std::string* error) {
  std::vector<std::string> names;
  if (!list_cases(dir, &names, error)) return false;
  for (const std::string& name : names) {
    fs::path base = dir / name;
    // A seed of -1 stands until read_made sets another.
    set_case c{name, input_file(base), {}, {}, {}, -1};
    // The input is read by each run; here it is only opened.
    int input = open_set_file(c.input, error);
    if (input < 0) return false;
    close(input);
    if (!read_references(base, &c.expected, error)) return false;
    if (!read_made(base, &c.seed, &c.breakage, error)) return false;
    // The seed file has one word for both kinds of change; a variation moves to its own field, so
    // a non-empty breakage means a broken instance.
    if (is_variation(c.breakage)) {
      c.variation = c.breakage;
      c.breakage.clear();
    }
    cases->push_back(std::move(c));
  }
  return true;
}

size_t largest_reference(const std::vector<set_case>& cases) {
  size_t largest = 0;
  for (const auto& c : cases) {
    largest = std::max({largest, c.expected.out.size(), c.expected.err.size()});
  }
  return largest;
}

}  // namespace mxcalc_cases
