/*
 * Gathers from a JSON report the names of the cases whose verdict is not passed, reading only each
 * case's name and verdict.
 */
#include "cases/report/failed_cases.h"

#include <nlohmann/json.hpp>

#include "cases/check/verdict.h"

namespace mxcalc_cases {

bool failed_cases_of(const std::string& report, std::set<std::string>* names, std::string* why) {
  nlohmann::json json = nlohmann::json::parse(report, nullptr, false);
  if (!json.is_object() || !json.contains("cases") || !json["cases"].is_array()) {
    why->clear();
    return false;
  }
  for (const auto& c : json["cases"]) {
    verdict_kind kind = verdict_kind::passed;
    if (!c.is_object() || !c.contains("name") || !c["name"].is_string() || !c.contains("verdict") ||
        !c["verdict"].is_string() || !parse_kind(c["verdict"].get<std::string>(), &kind)) {
      *why = ": a case without a name and a verdict";
      return false;
    }
    // The caller's set is not cleared first: a repeated name is kept once, and names found before
    // a bad case stay after a false return.
    if (kind != verdict_kind::passed) names->insert(c["name"].get<std::string>());
  }
  return true;
}

}  // namespace mxcalc_cases
