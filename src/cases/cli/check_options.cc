#include "cases/cli/check_options.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>

#include "cases/os/system_calls.h"

namespace mxcalc_cases {

const char* const check_usage =
    "usage: mxcalc-cases check [-j N] [--time-limit SECONDS] [--wall-limit SECONDS]\n"
    "                          [--memory-limit MB] [--output-limit MB] [--process-limit N]\n"
    "                          [--isolation auto|on|off] [--cgroup auto|off|DIR]\n"
    "                          [--allow DIR]... [--cases LIST]\n"
    "                          [--failed-from FILE]\n"
    "                          [--report json|junit|tap|html:FILE]... [-q] [-v]\n"
    "                          [--color auto|always|never] DIR -- PROGRAM [ARG...]";

namespace {

bool one_of(const std::string& value, std::initializer_list<const char*> allowed) {
  return std::any_of(allowed.begin(), allowed.end(), [&](const char* a) { return value == a; });
}

// Each item of a list: "N" or "N-M", with N <= M.
template <typename F>
bool for_each_range(const std::string& list, F&& f) {
  if (list.empty()) return false;
  size_t at = 0;
  while (at <= list.size()) {
    size_t end = std::min(list.find(',', at), list.size());
    std::string item = list.substr(at, end - at);
    size_t dash = item.find('-');
    long from = 0, to = 0;
    if (!parse_count(item.substr(0, dash), 0, 9999999, &from)) return false;
    to = from;
    if (dash != std::string::npos && !parse_count(item.substr(dash + 1), 0, 9999999, &to)) {
      return false;
    }
    if (to < from || f(from, to)) return to >= from;
    at = end + 1;
  }
  return true;
}

}  // namespace

bool valid_case_list(const std::string& list) {
  return for_each_range(list, [](long, long) { return false; });
}

bool case_listed(const std::string& list, long n) {
  bool found = false;
  for_each_range(list, [&](long from, long to) { return found = from <= n && n <= to; });
  return found;
}

int parse_check(const args& a, check_options* o) {
  size_t i = 0;
  for (; i < a.size() && a[i] != "--"; ++i) {
    const std::string& arg = a[i];
    bool has_value = i + 1 < a.size() && a[i + 1] != "--";
    long n = 0;
    if (arg == "-q") {
      o->quiet = true;
    } else if (arg == "-v") {
      o->verbose = true;
    } else if (arg == "-j" && has_value && parse_count(a[++i], 1, 1024, &n)) {
      o->parallel = static_cast<int>(n);
    } else if (arg == "--time-limit" && has_value &&
               parse_seconds(a[++i], &o->limits.cpu_seconds)) {
    } else if (arg == "--wall-limit" && has_value &&
               parse_seconds(a[++i], &o->limits.wall_seconds)) {
    } else if (arg == "--memory-limit" && has_value && parse_count(a[++i], 0, 1 << 20, &n)) {
      o->limits.memory_mb = n;
    } else if (arg == "--output-limit" && has_value && parse_count(a[++i], 1, 1 << 20, &n)) {
      o->output_mb = n;
    } else if (arg == "--process-limit" && has_value && parse_count(a[++i], 0, 1 << 20, &n)) {
      o->limits.processes = n;
    } else if (arg == "--isolation" && has_value && one_of(a[i + 1], {"auto", "on", "off"})) {
      const std::string& mode = a[++i];
      o->isolation = mode == "on"    ? isolation_mode::on
                     : mode == "off" ? isolation_mode::off
                                     : isolation_mode::automatic;
    } else if (arg == "--cgroup" && has_value) {
      o->cgroup = a[++i] == "auto" ? std::string() : a[i];
    } else if (arg == "--allow" && has_value) {
      const std::string& dir = a[++i];
      std::error_code error;
      if (!std::filesystem::is_directory(dir, error)) {
        return setup_error(o->command + ": --allow takes a folder, not " + dir);
      }
      o->allow.push_back(dir);
    } else if (arg == "--color" && has_value && one_of(a[i + 1], {"auto", "always", "never"})) {
      o->color = a[++i];
    } else if (arg == "--cases" && has_value && valid_case_list(a[i + 1])) {
      o->cases = a[++i];
    } else if (arg == "--failed-from" && has_value) {
      o->failed_from = a[++i];
    } else if (arg == "--report" && has_value) {
      const std::string& request = a[++i];
      size_t colon = request.find(':');
      std::string kind = request.substr(0, colon);
      if (colon == std::string::npos || colon + 1 == request.size() ||
          !one_of(kind, {"json", "junit", "tap", "html"})) {
        return setup_error(
            "check: --report takes json:FILE, junit:FILE, tap:FILE or html:FILE, not " + request);
      }
      o->reports.push_back({kind, request.substr(colon + 1)});
      o->hidden.push_back(request.substr(colon + 1));  // a run may not read nor forge it
    } else if (arg[0] == '-' || !o->dir.empty()) {
      return setup_error("check: bad option or value: " + arg + "\n" + check_usage);
    } else {
      o->dir = arg;
    }
  }
  if (o->dir.empty() || i + 1 >= a.size()) return setup_error(check_usage);
  o->program.assign(a.begin() + static_cast<long>(i) + 1, a.end());
  if (o->parallel == 0) o->parallel = usable_processors();
  return 0;
}

}  // namespace mxcalc_cases
