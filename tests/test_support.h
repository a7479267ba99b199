// What many tests share: the outcome of a run compared whole, the expected
// messages (written here, not taken from the product, so that a typo in the
// product still fails), and the table's clean-up.
#pragma once

#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

#include "io/output_sink.h"
#include "solver/definition_buffer.h"
#include "solver/matrix.h"
#include "solver/printer.h"
#include "solver/reader.h"
#include "solver/solve_text.h"

namespace mxcalc {

inline void PrintTo(const solve_outcome& r, std::ostream* os) {
  *os << "{status " << r.status << ", out \"" << r.out << "\", err \"" << r.err << "\"}";
}

}  // namespace mxcalc

namespace mxcalc_test {

// A run's exit status and both of its streams.
using run_result = mxcalc::solve_outcome;

inline const std::string invalid_message = "Error: Chybny vstup!\n";
inline const run_result invalid{100, "", invalid_message};
inline const run_result out_of_memory{1, "", "Error: out of memory\n"};

inline run_result solved(std::string_view line) {
  return {0, std::string(line), ""};
}

inline std::string read_failure(int error) {
  return std::string("Error: cannot read the input: ") + std::strerror(error) + "\n";
}
inline std::string write_failure(int error) {
  return std::string("Error: cannot write the output: ") + std::strerror(error) + "\n";
}

// Empties the matrix table when a test that fills it ends.
struct table_reset {
  table_reset() = default;
  table_reset(const table_reset&) = delete;
  table_reset& operator=(const table_reset&) = delete;
  ~table_reset() { mxcalc::release_table(); }
};

// A matrix as the solver prints it.
inline std::string matrix_text(const mxcalc::matrix_t& m) {
  mxcalc::string_sink out;
  mxcalc::print_result(m, out.sink);
  return out.str();
}

// Keeps definitions in 16 bits from the given size on, staged a few values
// at a time, while a test runs: small inputs reach every path of it.
struct narrow_definitions {
  narrow_definitions(int64_t from_values, int64_t staged_values) {
    mxcalc::set_narrow_settings({from_values, staged_values});
  }
  narrow_definitions(const narrow_definitions&) = delete;
  narrow_definitions& operator=(const narrow_definitions&) = delete;
  ~narrow_definitions() { mxcalc::set_narrow_settings(mxcalc::default_narrow_settings); }
};

}  // namespace mxcalc_test
