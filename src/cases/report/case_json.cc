/*
 * Turns a case's result into a JSON object and reads such an object back. Writing leaves out the
 * optional parts that do not apply, and reading gives an absent or wrongly typed part its default,
 * so the two sides agree without a marker for what was omitted. Only the name and the verdict are
 * required. A key renamed on one side must be renamed on the other, or its value silently reads as
 * the default.
 */
#include "cases/report/case_json.h"

namespace mxcalc_cases {

namespace {

// Looks up one optional member; T decides which JSON type is accepted, and another type gives
// otherwise instead of an exception.
template <typename T>
T field(const nlohmann::json& c, const char* name, T otherwise) {
  // The test must come first: operator[] on a const object requires the key to exist.
  if (!c.is_object() || !c.contains(name)) return otherwise;
  const nlohmann::json& v = c[name];
  if constexpr (std::is_same_v<T, std::string>) {
    return v.is_string() ? v.get<std::string>() : otherwise;
  } else if constexpr (std::is_same_v<T, bool>) {
    return v.is_boolean() ? v.get<bool>() : otherwise;
  } else {
    // Integers and fractions both pass and are converted to T, so 1.5 read as a long long gives 1.
    return v.is_number() ? v.get<T>() : otherwise;
  }
}

}  // namespace

nlohmann::json case_json(const case_report& c) {
  nlohmann::json one = {{"name", c.name},
                        {"verdict", c.result.name()},
                        {"time", c.seconds},
                        {"cpu_time", c.cpu_seconds},
                        {"peak_memory", c.peak_bytes},
                        {"message", c.result.message}};
  if (!c.breakage.empty()) one["breakage"] = c.breakage;
  if (!c.variation.empty()) one["variation"] = c.variation;
  // A passed case drops these three even if they are filled in, so they come back empty.
  if (!c.result.passed()) {
    one["stderr_tail"] = c.stderr_tail;
    one["recheck"] = c.recheck;
    one["reproduce"] = c.reproduce;
  }
  if (c.has_difference) {
    const difference_excerpt& d = c.difference;
    // Each side is an array of exactly three strings in the order before, mark, after; the reader
    // depends on both the count and the order.
    one["difference"] = {{"expected", {d.expected_before, d.expected_mark, d.expected_after}},
                         {"got", {d.got_before, d.got_mark, d.got_after}}};
  }
  // The stream's name tells whether output was kept, because the expected or actual text may
  // itself be empty.
  if (!c.whole_output.stream.empty()) {
    one["output_stream"] = c.whole_output.stream;
    one["expected_output"] = c.whole_output.expected;
    one["got_output"] = c.whole_output.got;
  }
  return one;
}

// Expects a freshly made *c: has_difference is set here but not cleared, and a false return may
// come after the verdict's kind was handed to parse_kind.
bool case_from_json(const nlohmann::json& json, case_report* c) {
  if (!json.is_object() || !json.contains("name") || !json["name"].is_string() ||
      !json.contains("verdict") || !json["verdict"].is_string() ||
      !parse_kind(json["verdict"].get<std::string>(), &c->result.kind)) {
    return false;
  }
  c->name = json["name"].get<std::string>();
  c->result.message = field<std::string>(json, "message", "");
  c->seconds = field<double>(json, "time", 0);
  c->cpu_seconds = field<double>(json, "cpu_time", 0);
  c->peak_bytes = field<long long>(json, "peak_memory", 0);
  c->breakage = field<std::string>(json, "breakage", "");
  c->variation = field<std::string>(json, "variation", "");
  c->stderr_tail = field<std::string>(json, "stderr_tail", "");
  c->recheck = field<std::string>(json, "recheck", "");
  c->reproduce = field<std::string>(json, "reproduce", "");
  if (json.contains("difference") && json["difference"].is_object()) {
    const nlohmann::json& d = json["difference"];
    // The size is checked before indexing; a side that is not an array of three gives three empty
    // strings, while one element of a wrong type blanks only itself.
    auto part = [&](const char* side, size_t i) {
      return d.contains(side) && d[side].is_array() && d[side].size() == 3 && d[side][i].is_string()
                 ? d[side][i].get<std::string>()
                 : std::string();
    };
    c->has_difference = true;
    c->difference = {part("expected", 0), part("expected", 1), part("expected", 2),
                     part("got", 0),      part("got", 1),      part("got", 2)};
  }
  c->whole_output.stream = field<std::string>(json, "output_stream", "");
  c->whole_output.expected = field<std::string>(json, "expected_output", "");
  c->whole_output.got = field<std::string>(json, "got_output", "");
  return true;
}

}  // namespace mxcalc_cases
