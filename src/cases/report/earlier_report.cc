#include "cases/report/earlier_report.h"

#include <nlohmann/json.hpp>

#include "cases/check/verdict.h"

namespace mxcalc_cases {

namespace {

// A field of a case: its value where it is there with the type asked for.
template <typename T>
T field(const nlohmann::json& c, const char* name, T otherwise) {
  if (!c.contains(name)) return otherwise;
  const nlohmann::json& v = c[name];
  if constexpr (std::is_same_v<T, std::string>) {
    return v.is_string() ? v.get<std::string>() : otherwise;
  } else {
    return v.is_number() ? v.get<T>() : otherwise;
  }
}

}  // namespace

std::vector<std::string> earlier_report::failed() const {
  std::vector<std::string> names;
  for (const auto& c : cases) {
    if (!c.result.passed()) names.push_back(c.name);
  }
  return names;
}

bool read_earlier_report(const std::string& text, earlier_report* report, std::string* why) {
  nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object() || !json.contains("cases") || !json["cases"].is_array()) {
    why->clear();
    return false;
  }
  report->set_fingerprint = field<std::string>(json, "set_fingerprint", "");
  for (const auto& c : json["cases"]) {
    case_report r;
    if (!c.is_object() || !c.contains("name") || !c["name"].is_string() || !c.contains("verdict") ||
        !c["verdict"].is_string() || !parse_kind(c["verdict"].get<std::string>(), &r.result.kind)) {
      *why = ": a case without a name and a verdict";
      return false;
    }
    r.name = c["name"].get<std::string>();
    r.result.message = field<std::string>(c, "message", "");
    r.seconds = field<double>(c, "time", 0);
    r.cpu_seconds = field<double>(c, "cpu_time", 0);
    r.peak_bytes = field<long long>(c, "peak_memory", 0);
    r.breakage = field<std::string>(c, "breakage", "");
    r.stderr_tail = field<std::string>(c, "stderr_tail", "");
    r.recheck = field<std::string>(c, "recheck", "");
    r.reproduce = field<std::string>(c, "reproduce", "");
    report->cases.push_back(std::move(r));
  }
  return true;
}

}  // namespace mxcalc_cases
