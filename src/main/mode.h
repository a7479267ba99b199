// Mode selection: the program name and the arguments set two flags that can
// only be set, never cleared; help wins over the generator, the solver is the
// default.
#pragma once

#include "io/output_sink.h"

namespace mxcalc {

enum class mode { solve, generate, help };

// argv[0] is the program name exactly as received; argc may be 0.
mode select_mode(int argc, const char* const* argv);

// The ten lines of help, the program name in the fourth.
void write_help(output_sink& err, const char* program_name);

// The one line the generator writes on standard error before its instance.
void write_generator_notice(output_sink& err);

}  // namespace mxcalc
