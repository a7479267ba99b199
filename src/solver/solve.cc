#include "solver/solve.h"

#include "solver/evaluator.h"
#include "solver/printer.h"
#include "solver/reader.h"
#include "solver/status.h"

namespace mxcalc {

int solve(byte_source& in, output_sink& out, output_sink& err) {
  int status = read_definitions(in);
  eval_value result;
  if (status == status_ok) status = eval_sum(in, &result);
  // A failed read cut the input short: what was read is not the problem posed.
  if (in.error != 0) status = status_read_error;
  if (status == status_ok) print_result(result.value, out);
  release_value(result);
  release_table();
  switch (status) {
    case status_ok:
      return finish_output(out, err);
    case status_no_memory:
      sink_write(err, no_memory_message);
      return 1;
    case status_read_error:
      write_error_line(err, read_error_message, in.error);
      return 1;
    default:
      sink_write(err, invalid_input_message);
      return 100;
  }
}

}  // namespace mxcalc
