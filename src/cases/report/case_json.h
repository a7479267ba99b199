// A case's result as a JSON object, and back: the one form of it in JSON
// reports, in an earlier report read again, and in a gradebook.
#pragma once

#include <nlohmann/json.hpp>

#include "cases/report/case_report.h"

namespace mxcalc_cases {

nlohmann::json case_json(const case_report& c);

// False for an object without a name and a known verdict; the other fields
// are taken where they are there with their type.
bool case_from_json(const nlohmann::json& json, case_report* c);

}  // namespace mxcalc_cases
