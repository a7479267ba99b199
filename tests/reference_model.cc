/*
 * Hands each call unchanged to the model in mxcalc_cases, which does the work and fills the
 * outputs.
 */
#include "reference_model.h"

#include "cases/model/solver_model.h"

namespace mxcalc_test {

run_result reference_solve(std::string_view input) {
  return mxcalc_cases::model_solve(input);
}

bool reference_read_int(std::string_view text, long long* value, size_t* used) {
  return mxcalc_cases::model_read_int(text, value, used);
}

}  // namespace mxcalc_test
