/*
 * Turns the record of a run into one named verdict with a message. judge goes down an ordered
 * list: setup failures, then limits, then a full match, then the reasons a failed run can have,
 * and the first that applies is returned. The order matters, as a run can fit several verdicts,
 * such as one that is refused memory and then crashes. When output differs, describe_difference
 * looks for a differing matrix element if both texts parse as matrices, and otherwise for a
 * differing byte.
 */
#include "cases/verdict.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace mxcalc_cases {

namespace {

// A result line "[a b; c d]\n" read back into its rows, or nothing.
std::optional<std::vector<std::vector<std::string_view>>> matrix_rows(std::string_view text) {
  // The size test comes first: on an empty or one-byte text, front() or text.size() - 2 would be
  // out of range.
  if (text.size() < 3 || text.front() != '[' || text.substr(text.size() - 2) != "]\n") {
    return std::nullopt;
  }
  std::vector<std::vector<std::string_view>> rows(1);
  // The elements are views into text, so text must outlive the rows.
  std::string_view body = text.substr(1, text.size() - 3);
  size_t at = 0;
  while (at < body.size()) {
    size_t end = body.find_first_of(" ;", at);
    if (end == std::string_view::npos) end = body.size();
    // The run between a ";" and the space after it is empty and is skipped: "1 2; 3 4" gives the
    // rows 1, 2 and 3, 4.
    if (end > at) rows.back().push_back(body.substr(at, end - at));
    if (end < body.size() && body[end] == ';') rows.emplace_back();
    at = end + 1;
  }
  // A ragged result such as "[1 2; 3]" is no matrix; this lets callers take the first row's width
  // for all rows.
  for (const auto& row : rows) {
    if (row.size() != rows.front().size()) return std::nullopt;
  }
  if (rows.front().empty()) rows.clear();  // "[]"
  return rows;
}

std::string shape(const std::vector<std::vector<std::string_view>>& rows) {
  return std::to_string(rows.size()) + "x" + std::to_string(rows.empty() ? 0 : rows[0].size());
}

std::string excerpt(std::string_view text, size_t at) {
  // Shows 28 bytes from at most 12 before at: for at 20, bytes 8 to 35.
  size_t from = at >= 12 ? at - 12 : 0;
  std::string_view part = text.substr(from, 28);
  return (from > 0 ? "..." : "") + escaped(part) + (from + part.size() < text.size() ? "..." : "");
}

}  // namespace

std::string escaped(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (c == '\0')
      out += "\\0";
    else if (c == '\\')
      out += "\\\\";
    else if (c < 0x20 || c >= 0x7f) {
      const char* hex = "0123456789abcdef";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

namespace {

bool separator(char c) {
  return c == ' ' || c == ';' || c == '[' || c == ']' || c == '\n';
}

// The element (a run between separators) around byte at, or the byte itself.
std::pair<size_t, size_t> element_at(std::string_view text, size_t at) {
  // at is the text's size when this text ends where the other goes on; the element is then empty.
  if (at >= text.size()) return {text.size(), text.size()};
  if (separator(text[at])) return {at, at + 1};
  size_t from = at, to = at;
  while (from > 0 && !separator(text[from - 1])) --from;
  while (to < text.size() && !separator(text[to])) ++to;
  return {from, to};
}

void cut(std::string_view text, size_t at, std::string* before, std::string* mark,
         std::string* after) {
  constexpr size_t context = 40;
  auto [from, to] = element_at(text, at);
  size_t start = from > context ? from - context : 0;
  *before = (start > 0 ? "..." : "") + escaped(text.substr(start, from - start));
  *mark = escaped(text.substr(from, to - from));
  std::string_view rest = text.substr(to, context);
  *after = escaped(rest) + (to + rest.size() < text.size() ? "..." : "");
}

}  // namespace

difference_excerpt excerpt_difference(std::string_view expected, std::string_view got) {
  size_t at = 0;
  while (at < expected.size() && at < got.size() && expected[at] == got[at]) ++at;
  difference_excerpt d;
  // The marks can start at different places: "[12]" and "[1 2]" part at offset 2, where the first
  // marks 12 and the second the space alone.
  cut(expected, at, &d.expected_before, &d.expected_mark, &d.expected_after);
  cut(got, at, &d.got_before, &d.got_mark, &d.got_after);
  return d;
}

std::string text_tail(std::string_view text, size_t lines) {
  constexpr size_t line_cap = 160;
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (text.empty() || lines == 0) return "";
  // Back from the end over `lines` line breaks.
  size_t start = text.size();
  bool at_break = false;
  for (size_t n = 0; n < lines; ++n) {
    size_t newline = start == 0 ? std::string_view::npos : text.rfind('\n', start - 1);
    at_break = newline != std::string_view::npos;
    start = at_break ? newline : 0;
    if (!at_break) break;
  }
  // start is on the line break itself, unless the breaks ran out, when it is 0 and already the
  // first line's first byte.
  if (at_break) ++start;
  std::string tail;
  // With <= a start equal to the size still yields a line, the empty one at the end of "a\n\n".
  while (start <= text.size()) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    // The cap counts bytes before escaping, so 160 high bytes print as 640 characters.
    tail += escaped(line.substr(0, line_cap)) + (line.size() > line_cap ? "..." : "") + "\n";
    start = end + 1;
  }
  return tail;
}

std::string describe_difference(std::string_view expected, std::string_view got) {
  auto want = matrix_rows(expected), have = matrix_rows(got);
  if (want && have) {
    // Equal shapes keep the indexes below in range for both matrices.
    if (shape(*want) != shape(*have)) return "expected " + shape(*want) + ", got " + shape(*have);
    for (size_t r = 0; r < want->size(); ++r) {
      for (size_t c = 0; c < (*want)[r].size(); ++c) {
        if ((*want)[r][c] != (*have)[r][c]) {
          return "row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) +
                 ": expected " + escaped((*want)[r][c]) + ", got " + escaped((*have)[r][c]);
        }
      }
    }
  }
  // Reached too when the elements agree and only the spacing differs: "[1 2]\n" and "[1  2]\n"
  // part at byte 4.
  size_t at = 0;
  while (at < expected.size() && at < got.size() && expected[at] == got[at]) ++at;
  if (got.empty()) return "expected \"" + excerpt(expected, 0) + "\", got nothing";
  if (expected.empty()) return "expected nothing, got \"" + excerpt(got, 0) + "\"";
  return "byte " + std::to_string(at + 1) + ": expected \"" + excerpt(expected, at) + "\", got \"" +
         excerpt(got, at) + "\"";
}

std::string signal_name(int signal) {
  static const struct {
    int number;
    const char* name;
  } names[] = {{SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"},
               {SIGFPE, "SIGFPE"},   {SIGILL, "SIGILL"},   {SIGKILL, "SIGKILL"},
               {SIGTERM, "SIGTERM"}, {SIGPIPE, "SIGPIPE"}, {SIGINT, "SIGINT"},
               {SIGTRAP, "SIGTRAP"}, {SIGSYS, "SIGSYS"},   {SIGXCPU, "SIGXCPU"},
               {SIGXFSZ, "SIGXFSZ"}};
  for (const auto& n : names) {
    if (n.number == signal) return n.name;
  }
  return "signal " + std::to_string(signal);
}

std::string megabytes(long long bytes) {
  char text[40];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1 << 20));
  return text;
}

namespace {

std::string number(double v, const char* format) {
  char text[40];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

std::string how_it_ended(const init_report& r) {
  if (r.how == init_report::end::signaled) return "killed by " + signal_name(r.value);
  return "exit status " + std::to_string(r.value);
}

// "peak 250.3 MB of the 256 MB limit".
std::string peak_of_limit(long long peak, const run_limits& limits) {
  return "peak " + megabytes(peak) + " of the " + std::to_string(limits.memory_mb) + " MB limit";
}

std::optional<verdict> limit_verdict(const run_outcome& run, const run_limits& limits) {
  const init_report& r = run.report;
  // SIGXFSZ is the signal for a file grown past its size limit, so it counts as too much output.
  if (run.output_over || (r.how == init_report::end::signaled && r.value == SIGXFSZ)) {
    return verdict{"output-limit", "wrote more than the output limit of " +
                                       std::to_string(limits.output_bytes) + " bytes"};
  }
  // A run whose memory the kernel had to end a process for broke the limit,
  // however the rest of it ended, in time or not.
  if (r.how == init_report::end::memory_limit) {
    return verdict{"memory-limit",
                   peak_of_limit(r.peak_bytes, limits) + ", its processes' memory summed"};
  }
  if (run.oom_kills > 0 && limits.memory_mb > 0) {
    return verdict{"memory-limit",
                   peak_of_limit(r.peak_bytes, limits) + ", killed by the kernel at the limit"};
  }
  // Any one sign is enough: the end the init reported, the measured time or SIGXCPU. This is
  // tested before wall time, so a run that reached both limits is reported for its CPU time.
  bool cpu = r.how == init_report::end::cpu_limit || r.cpu_seconds >= limits.cpu_seconds ||
             (r.how == init_report::end::signaled && r.value == SIGXCPU);
  if (cpu) {
    // The larger value is shown, so the message never gives a time below the limit it says was
    // reached: 1.98 s measured under a 2 s limit reads "2.00 s".
    return verdict{"timed-out",
                   "CPU time " + number(std::max(r.cpu_seconds, limits.cpu_seconds), "%.2f") +
                       " s reached the " + number(limits.cpu_seconds, "%g") + " s limit"};
  }
  if (r.how == init_report::end::wall_limit) {
    return verdict{"timed-out", "wall time " + number(r.wall_seconds, "%.1f") + " s reached the " +
                                    number(limits.wall(), "%g") + " s limit (CPU " +
                                    number(r.cpu_seconds, "%.2f") +
                                    " s): the machine may be busy, try a lower -j"};
  }
  return std::nullopt;
}

// A failed run's memory verdict: where the kernel killed a process or
// refused memory at the cgroup's limit, or, with per-process limits only,
// where the peak came near the limit.
std::optional<verdict> memory_verdict(const run_outcome& run, const run_limits& limits,
                                      bool failed_status) {
  const init_report& r = run.report;
  // Widened before the shift, as 2048 MB is already 2^31 bytes, more than a 32-bit int holds.
  long long limit = static_cast<long long>(limits.memory_mb) << 20;
  if (limit <= 0) return std::nullopt;
  std::string peak = peak_of_limit(r.peak_bytes, limits);
  // A charge can meet the limit and still succeed once the kernel reclaims memory, so a hit counts
  // only with a signal or a wrong status.
  if (run.limit_hits > 0 && failed_status) {
    return verdict{"memory-limit", peak + ", allocation refused (" + how_it_ended(r) + ")"};
  }
  // Without a cgroup the peak is the clue, and three quarters of the limit is enough: 192 MB of
  // 256 MB.
  if (run.limits == cgroup_version::none && r.peak_bytes >= limit / 4 * 3) {
    return verdict{"memory-limit", peak + " (" + how_it_ended(r) + ")"};
  }
  return std::nullopt;
}

}  // namespace

verdict judge(const run_outcome& run, const expected_result& expected, const run_limits& limits,
              const std::string& program) {
  // An init the kernel killed at the memory limit reports nothing.
  if (!run.started && run.oom_kills == 0) return {"not-run", run.failure};
  const init_report& r = run.report;
  // Not started, but with oom_kills above 0: the limits are asked first, and the run's own failure
  // is the fallback, as when no memory limit was set.
  if (!run.started) {
    auto v = limit_verdict(run, limits);
    return v ? *v : verdict{"not-run", run.failure};
  }
  // For this end and the next r.value is an errno, not an exit status, so both must be dealt with
  // before status is computed.
  if (r.how == init_report::end::confine_failed) {
    return {"not-run", std::string("the run could not be confined: ") + step_name(r.step) + ": " +
                           std::strerror(r.value)};
  }
  if (r.how == init_report::end::exec_failed) {
    return {"cannot-run", "cannot run " + program + ": " + std::strerror(r.value)};
  }
  // Ahead of the comparison, so a run that broke a limit fails even with the right output.
  if (auto v = limit_verdict(run, limits)) return *v;
  int status = r.how == init_report::end::exited ? r.value : 128 + r.value;
  // The end is tested besides the status: a run killed by signal 11 gets 128 + 11 = 139, and must
  // not pass a case that expects 139.
  if (r.how == init_report::end::exited && status == expected.status && run.out == expected.out &&
      run.err == expected.err) {
    return {"passed", ""};
  }
  bool failed_status = r.how == init_report::end::signaled || status != expected.status;
  // Before the crash and status verdicts, since a refused allocation often shows up as an abort or
  // an error status.
  if (auto v = memory_verdict(run, limits, failed_status)) return *v;
  if (r.how == init_report::end::signaled) return {"crashed", "killed by " + signal_name(r.value)};
  if (status != expected.status) {
    return {"wrong-status", "exit status " + std::to_string(status) + ", expected " +
                                std::to_string(expected.status)};
  }
  if (run.out != expected.out) {
    return {"wrong-output", "standard output: " + describe_difference(expected.out, run.out)};
  }
  return {"wrong-error-output", "standard error: " + describe_difference(expected.err, run.err)};
}

}  // namespace mxcalc_cases
