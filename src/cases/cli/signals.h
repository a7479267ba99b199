// How a command ends on a signal: caught into a flag that the runs watch.
#pragma once

#include <csignal>

namespace mxcalc_cases {

// The signal that ends the command (SIGINT, SIGTERM, SIGHUP or SIGQUIT, each
// caught once end_on_signals has run), or SIGPIPE when its own output is
// gone; 0 while nothing has.
extern volatile std::sig_atomic_t interrupted;
// Catches those signals into interrupted, and ignores SIGPIPE: a closed
// output shows as a failed write.
void end_on_signals();

}  // namespace mxcalc_cases
