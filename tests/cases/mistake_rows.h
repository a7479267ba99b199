// For each typical mistake, an input that shows it (another answer than a
// correct solver's) and one that hides it: the model's tests and audit's.
#pragma once

#include "cases/model/solver_model.h"

namespace mxcalc_test {

struct mistake_row {
  mxcalc_cases::mistake m;
  const char* shows;  // nullptr: no input shows it
  const char* hides;
};

inline const mistake_row mistake_rows[] = {
    {mxcalc_cases::mistake::star_as_plus, "A=[2]\nB=[3]\n\nA+B*B\n", "A=[2]\n\nA*A\n"},
    // -(B*C) is (-B)*C in wrap-around arithmetic: no case catches it.
    {mxcalc_cases::mistake::minus_next_factor, nullptr, "A=[1]\nB=[5]\n\nA-B*B\n"},
    {mxcalc_cases::mistake::minus_negates_rest, "A=[1]\nB=[5]\n\nA-B+B\n",
     "A=[1]\nB=[5]\n\nA+B-B\n"},
    {mxcalc_cases::mistake::last_definition_wins, "A=[1]\nA=[2]\n\nA\n", "A=[1]\nB=[2]\n\nA\n"},
    {mxcalc_cases::mistake::saturating, "A=[2000000000]\n\nA+A\n", "A=[7]\n\nA+A\n"},
    {mxcalc_cases::mistake::wide, "A=[2000000000]\n\nA+A\n", "A=[7]\n\nA*A\n"},
    {mxcalc_cases::mistake::mismatched_accepted, "A=[1 2]\nB=[1]\n\nA+B\n", "A=[1 2]\n\nA+A\n"},
    {mxcalc_cases::mistake::blank_line_continues, "A=[1]\n \nA\n", "A=[1]\n\nA\n"},
    {mxcalc_cases::mistake::undefined_is_zero, "A=[1]\n\nA+B\n", "A=[1]\n\nA+A\n"},
    {mxcalc_cases::mistake::ragged_rows, "A=[1 2; 3]\n\nA\n", "A=[1 2; 3 4]\n\nA\n"},
    {mxcalc_cases::mistake::trailing_accepted, "A=[1]\n\nA x\n", "A=[1]\n\nA\n"},
    {mxcalc_cases::mistake::error_on_stdout, "A=[1]\n\nB\n", "A=[1]\n\nA\n"},
    {mxcalc_cases::mistake::status_one, "A=[1]\n\nB\n", "A=[1]\n\nA\n"},
    {mxcalc_cases::mistake::partial_result, "A=[1]\n\nB\n", "A=[1\n\nA\n"},
    {mxcalc_cases::mistake::no_final_newline, "A=[1]\n\nA\n", "A=[1]\n\nB\n"},
    {mxcalc_cases::mistake::comma_separators, "A=[1 2]\n\nA\n", "A=[1; 2]\n\nA\n"},
    {mxcalc_cases::mistake::plus_sign_rejected, "A=[+1]\n\nA\n", "A=[-1]\n\nA\n"},
    {mxcalc_cases::mistake::leading_zero_octal, "A=[010]\n\nA\n", "A=[10]\n\nA\n"},
};

}  // namespace mxcalc_test
