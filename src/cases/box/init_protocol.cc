/*
 * Turns the limits and the report into text and back. init_arguments writes its limits as words,
 * then "--", the program and its arguments, and parse_limits reads the words up to "--";
 * report_line and parse_report do likewise with one line. Enumerators travel as plain numbers, so
 * both ends must be built from the same enums.
 */
#include "cases/box/init_protocol.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace mxcalc_cases {

namespace {

bool parse_number(const std::string& text, double* value) {
  char* end = nullptr;
  errno = 0;
  *value = std::strtod(text.c_str(), &end);
  // An empty text needs its own test, as strtod gives 0 for it with end at the terminator. "5x"
  // fails because end stops at the x.
  return !text.empty() && errno == 0 && *end == '\0';
}

}  // namespace

bool parse_limits(const std::vector<std::string>& a, init_limits* limits, size_t* rest) {
  size_t i = 0;
  for (; i < a.size() && a[i] != "--"; ++i) {
    size_t eq = a[i].find('=');
    std::string key = a[i].substr(0, eq),
                value = eq == std::string::npos ? "" : a[i].substr(eq + 1);
    double v = 0;
    // The two flags carry no value, so they are matched before a number is asked for.
    if (key == "in-box") {
      limits->in_box = true;
    } else if (key == "probe") {
      limits->probe = true;
    } else if (!parse_number(value, &v) || v < 0) {  // NOLINT(bugprone-branch-clone)
      return false;
    } else if (key == "cpu") {
      limits->cpu_seconds = v;
    } else if (key == "wall") {
      limits->wall_seconds = v;
    } else if (key == "memory") {
      limits->memory_bytes = static_cast<long long>(v);
    } else if (key == "file") {
      limits->file_bytes = static_cast<long long>(v);
    } else if (key == "tree-memory") {
      limits->tree_memory_bytes = static_cast<long long>(v);
    } else if (key == "files") {
      limits->open_files = static_cast<long>(v);
    } else if (key == "cgroup" && (v == 1 || v == 2)) {
      limits->cgroup = static_cast<int>(v);
    } else if (key == "processes") {
      limits->processes = static_cast<long>(v);
    } else if (key == "uid") {
      limits->uid = static_cast<long>(v);
    } else {
      return false;
    }
  }
  *rest = i + 1;
  // For {"cpu=2", "--", "/bin/p"} i stops at 1 and *rest is 2, below the size 3. With no "--", or
  // nothing after it, *rest is not below the size and the call fails.
  return *rest < a.size();
}

std::vector<std::string> init_arguments(const init_limits& limits, const std::string& program,
                                        const std::vector<std::string>& argv) {
  auto number = [](double v) {
    char text[40];
    // 17 digits bring a finite double back exactly; std::to_string would keep only six decimals.
    std::snprintf(text, sizeof text, "%.17g", v);
    return std::string(text);
  };
  std::vector<std::string> a{"cpu=" + number(limits.cpu_seconds),
                             "wall=" + number(limits.wall_seconds),
                             "memory=" + std::to_string(limits.memory_bytes),
                             "tree-memory=" + std::to_string(limits.tree_memory_bytes),
                             "file=" + std::to_string(limits.file_bytes),
                             "files=" + std::to_string(limits.open_files),
                             "processes=" + std::to_string(limits.processes),
                             "uid=" + std::to_string(limits.uid)};
  // Left out when 0, because parse_limits accepts only 1 and 2 for it.
  if (limits.cgroup != 0) a.push_back("cgroup=" + std::to_string(limits.cgroup));
  if (limits.in_box) a.push_back("in-box");
  if (limits.probe) a.push_back("probe");
  a.push_back("--");
  a.push_back(program);
  a.insert(a.end(), argv.begin(), argv.end());
  return a;
}

std::string report_line(const init_report& r) {
  char line[160];
  std::snprintf(line, sizeof line, "end=%d value=%d step=%d cpu=%.6f wall=%.6f peak=%lld\n",
                static_cast<int>(r.how), r.value, static_cast<int>(r.step), r.cpu_seconds,
                r.wall_seconds, r.peak_bytes);
  return line;
}

bool parse_report(const std::string& text, init_report* r) {
  int how = -1, value = 0, step = -1;
  long long peak = 0;
  double cpu = 0, wall = 0;
  char newline = 0;
  // The seventh conversion takes the newline: a line cut short inside peak would otherwise give a
  // smaller number that looks whole. end=7 and step=12 are refused before the casts, so
  // memory_limit and exec have to stay the last enumerators. On failure *r is left as it was.
  if (std::sscanf(text.c_str(), "end=%d value=%d step=%d cpu=%lf wall=%lf peak=%lld%c", &how,
                  &value, &step, &cpu, &wall, &peak, &newline) != 7 ||
      newline != '\n' || how < 0 || how > static_cast<int>(init_report::end::memory_limit) ||
      step < 0 || step > static_cast<int>(confine_step::exec)) {
    return false;
  }
  *r = {
      static_cast<init_report::end>(how), value, static_cast<confine_step>(step), cpu, wall, peak};
  return true;
}

}  // namespace mxcalc_cases
