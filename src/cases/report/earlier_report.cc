/*
 * Reads a JSON report back into case records and picks out the names of those that did not pass.
 * The caller's struct is filled case by case, so its contents count only when the read returns
 * true.
 */
#include "cases/report/earlier_report.h"

#include <nlohmann/json.hpp>

#include "cases/report/case_json.h"

namespace mxcalc_cases {

std::vector<std::string> earlier_report::failed() const {
  std::vector<std::string> names;
  for (const auto& c : cases) {
    if (!c.result.passed()) names.push_back(c.name);
  }
  return names;
}

bool read_earlier_report(const std::string& text, earlier_report* report, std::string* why) {
  // With exceptions off, bad JSON gives a discarded value, which fails the is_object test below.
  nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object() || !json.contains("cases") || !json["cases"].is_array()) {
    why->clear();
    return false;
  }
  if (json.contains("set_fingerprint") && json["set_fingerprint"].is_string()) {
    report->set_fingerprint = json["set_fingerprint"].get<std::string>();
  }
  for (const auto& c : json["cases"]) {
    case_report r;
    if (!case_from_json(c, &r)) {
      *why = ": a case without a name and a verdict";
      return false;
    }
    report->cases.push_back(std::move(r));
  }
  return true;
}

}  // namespace mxcalc_cases
