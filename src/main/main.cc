// mxcalc: reference solver (the default) and instance generator for the matrix
// expression exercise. main binds the standard streams and rand to the seams.
#include <unistd.h>

#include "generator/generator.h"
#include "io/fd_io.h"
#include "main/mode.h"
#include "main/seed.h"
#include "solver/solve.h"

using namespace mxcalc;

static fd_writer out_writer;
static fd_writer err_writer;
static fd_reader in_reader;

int main(int argc, char** argv) {
  output_sink out = fd_sink(out_writer, STDOUT_FILENO);
  output_sink err = fd_sink(err_writer, STDERR_FILENO);
  int status = 0;
  switch (select_mode(argc, argv)) {
    case mode::help:
      write_help(err, argc > 0 && argv[0] != nullptr ? argv[0] : "");
      sink_flush(err);
      // The help text is all this mode writes: losing it is a failure.
      status = err.error != 0 ? 1 : 0;
      break;
    case mode::generate: {
      set_seed_time();
      write_generator_notice(err);
      sink_flush(err);
      draw_source draws = platform_rand();
      generate_bonus(draws, out);
      status = finish_output(out, err);
      break;
    }
    case mode::solve: {
      byte_source in = fd_source(in_reader, STDIN_FILENO);
      status = solve(in, out, err);
      break;
    }
  }
  sink_flush(err);  // a failure here has nowhere left to be reported
  return status;
}
