/*
 * Reads lists of case numbers and writes them from case names. The three questions about a list
 * each walk its text anew through for_each_range, which hands every range to a callback that can
 * end the walk; nothing is kept between calls. case_list goes the other way.
 */
#include "cases/set/case_lists.h"

#include <algorithm>
#include <cstdlib>

namespace mxcalc_cases {

namespace {

// Takes digits only, no sign or blank; seven at most, so the sum cannot overflow a long. "007" is
// 7, and *value is set only on success.
bool parse_number(const std::string& text, long* value) {
  if (text.empty() || text.size() > 7) return false;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  *value = v;
  return true;
}

// Each item of a list: "N" or "N-M", with N <= M; f returns true to stop.
template <typename F>
bool for_each_range(const std::string& list, F&& f) {
  if (list.empty()) return false;
  size_t at = 0;
  while (at <= list.size()) {
    // Without a further comma find gives npos, which min turns into the list's size, so the next
    // step ends the loop. After a trailing comma at equals the size, and the empty item is
    // refused.
    size_t end = std::min(list.find(',', at), list.size());
    std::string item = list.substr(at, end - at);
    size_t dash = item.find('-');
    long from = 0, to = 0;
    if (!parse_number(item.substr(0, dash), &from)) return false;
    to = from;
    if (dash != std::string::npos && !parse_number(item.substr(dash + 1), &to)) return false;
    // A reversed range such as "9-7" gives false without calling f; a stop asked for by f gives
    // true.
    if (to < from || f(from, to)) return to >= from;
    at = end + 1;
  }
  return true;
}

}  // namespace

bool valid_case_list(const std::string& list) {
  return for_each_range(list, [](long, long) { return false; });
}

long unheld_case(const std::string& list, const std::set<long>& held) {
  long unheld = -1;
  long last = held.empty() ? 0 : *held.rbegin();
  for_each_range(list, [&](long from, long to) {
    // Past the largest held number the next one is surely unheld, so the loop need not run on:
    // with 1 to 3 held, "1-9999999" ends at 4. The max lets a range that starts further up still
    // try its first number.
    for (long n = from; n <= std::min(to, std::max(from, last + 1)); ++n) {
      if (held.count(n) == 0) {
        unheld = n;
        return true;
      }
    }
    return false;
  });
  return unheld;
}

bool case_listed(const std::string& list, long n) {
  bool found = false;
  for_each_range(list, [&](long from, long to) { return found = from <= n && n <= to; });
  return found;
}

long case_number(const std::string& name) {
  return std::strtol(name.c_str(), nullptr, 10);
}

std::string case_list(const std::vector<std::string>& names) {
  std::string list;
  size_t i = 0;
  while (i < names.size()) {
    long first = case_number(names[i]);
    size_t j = i;
    // Stretches the run while each name's number is one more than the last: "002", "003", "007",
    // "008", "009" give "2,3,7-9". Only neighbours are compared, so names must come in numeric
    // order.
    while (j + 1 < names.size() &&
           case_number(names[j + 1]) == first + static_cast<long>(j + 1 - i)) {
      ++j;
    }
    if (!list.empty()) list += ',';
    list += std::to_string(first);
    // Two in a row read better as "2,3" than as a range.
    if (j > i + 1) list += "-" + std::to_string(first + static_cast<long>(j - i));
    if (j == i + 1) list += "," + std::to_string(first + 1);
    i = j + 1;
  }
  return list;
}

}  // namespace mxcalc_cases
