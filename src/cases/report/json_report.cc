/*
 * Builds the JSON form of a check: the header's facts, totals worked out from the cases, then an
 * object from case_json for each case. The "cases" list is also what read_earlier_report and
 * failed_cases_of look for when they are given a report.
 */
#include <nlohmann/json.hpp>

#include "cases/report/case_json.h"
#include "cases/report/reports.h"

namespace mxcalc_cases {

std::string json_report(const report_header& header, const std::vector<case_report>& cases) {
  nlohmann::json report;
  report["set"] = header.set;
  report["set_fingerprint"] = header.set_fingerprint;
  report["cases_in_set"] = header.cases_in_set;
  report["cases_run"] = static_cast<int>(cases.size());
  report["subset"] = is_subset(header, cases);
  // Optional texts get no key when empty, so a reader must test for the key first.
  if (!header.subset.empty()) report["subset_by"] = header.subset;
  report["program"] = header.program;
  report["started"] = header.started;
  report["time_limit"] = header.time_limit;
  report["memory_limit"] = header.memory_limit;
  report["isolation"] = header.isolation;
  if (!header.note.empty()) report["isolation_note"] = header.note;
  report["limits"] = header.limits;
  if (!header.limits_note.empty()) report["limits_note"] = header.limits_note;
  report["parallel"] = header.parallel;
  report["passed"] = static_cast<int>(cases.size()) - failures(cases);
  report["failed"] = failures(cases);
  report["score"] = score_percent(cases);
  report["verdicts"] = verdict_counts(cases);
  report["wall_time"] = header.wall_seconds;
  double cpu = 0;
  for (const auto& c : cases) cpu += c.cpu_seconds;
  report["cpu_time"] = cpu;
  // Made an array before the loop, so that a check with no cases still writes an empty list;
  // read_earlier_report refuses a report without one.
  report["cases"] = nlohmann::json::array();
  for (const auto& c : cases) report["cases"].push_back(case_json(c));
  // Messages are escaped text already, so the report is valid UTF-8 whatever
  // the program wrote.
  return report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace mxcalc_cases
