// Where a program's output differs from the reference, for messages and
// reports.
#pragma once

#include <string>
#include <string_view>

namespace mxcalc_cases {

// Where two results differ, in a few words: the first differing element of
// two matrices ("row 3, column 17: expected 500, got 501"), their shapes
// ("expected 3x4, got 3x5"), or the first differing byte with a short escaped
// excerpt of each.
std::string describe_difference(std::string_view expected, std::string_view got);

// Where two outputs first differ, as a few dozen bytes of each around it,
// the differing element (or byte) apart, each part escaped().
struct difference_excerpt {
  std::string expected_before, expected_mark, expected_after;
  std::string got_before, got_mark, got_after;
};
difference_excerpt excerpt_difference(std::string_view expected, std::string_view got);

}  // namespace mxcalc_cases
