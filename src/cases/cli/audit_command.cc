// audit: whether a set catches the mistakes students typically make. Each
// mistake is a switch of the plain model of the solver (model/); a case
// catches one where the model with it gives other bytes or another status
// than the case's references.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>

#include "cases/cli/commands.h"
#include "cases/model/solver_model.h"
#include "cases/set/case_lists.h"
#include "cases/set/set_cases.h"
#include "cases/set/set_files.h"
#include "cases/text/escaping.h"

namespace mxcalc_cases {

const char* const audit_usage = "usage: mxcalc-cases audit SET [--report json:FILE]";

int audit_command(const args& a) {
  std::string set, report;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--report" && i + 1 < a.size() && a[i + 1].rfind("json:", 0) == 0 &&
        a[i + 1].size() > 5) {
      report = a[++i].substr(5);
    } else if (!a[i].empty() && a[i][0] != '-' && set.empty()) {
      set = a[i];
    } else {
      return setup_error("audit: bad option or value: " + a[i] + "\n" + audit_usage);
    }
  }
  if (set.empty()) return setup_error(audit_usage);
  std::vector<set_case> cases;
  std::string error;
  if (!load_set_cases(set, &cases, &error)) return setup_error("audit: " + error);
  if (!report.empty() && !can_replace(report)) {
    return setup_error("audit: cannot write " + report + ": " + std::strerror(errno));
  }
  std::vector<std::string> inputs;
  for (const auto& c : cases) {
    std::string text;
    if (!read_set_file(c.input, &text, &error)) return setup_error("audit: " + error);
    inputs.push_back(std::move(text));
  }
  nlohmann::json json{{"set", set}, {"mistakes", nlohmann::json::array()}};
  size_t caught = 0;
  for (const auto& m : mistakes()) {
    std::vector<std::string> by;
    for (size_t i = 0; i < cases.size(); ++i) {
      if (!(model_solve(inputs[i], m.kind) == cases[i].expected)) by.push_back(cases[i].name);
    }
    caught += by.empty() ? 0 : 1;
    std::cout << m.name << " (" << m.description << "): ";
    if (by.empty()) {
      std::cout << "not caught\n";
    } else {
      std::cout << "caught by " << by.size() << (by.size() == 1 ? " case" : " cases")
                << " (first: " << terminal_safe(by.front()) << ")\n";
    }
    json["mistakes"].push_back({{"name", m.name},
                                {"description", m.description},
                                {"caught", !by.empty()},
                                {"caught_by", by}});
  }
  json["caught"] = caught;
  json["mistakes_known"] = mistakes().size();
  std::cout << "audit: the set catches " << caught << " of " << mistakes().size()
            << " typical mistakes\n";
  if (!report.empty() && !replace_file(report, json.dump(2) + "\n")) {
    return setup_error("audit: cannot write " + report + ": " + std::strerror(errno));
  }
  if (int status = finish_output()) return status;
  return caught == mistakes().size() ? 0 : 1;
}

}  // namespace mxcalc_cases
