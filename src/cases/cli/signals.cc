/*
 * One handler stores the number of the latest signal and does nothing else, so commands can poll
 * the flag and finish their own cleanup.
 */
#include "cases/cli/signals.h"

#include <signal.h>

#include <initializer_list>

namespace mxcalc_cases {

volatile std::sig_atomic_t interrupted = 0;

namespace {

void on_signal(int sig) {
  interrupted = sig;
}

}  // namespace

void end_on_signals() {
  struct sigaction action {};
  // No flags means no SA_RESTART: a blocking call may return early with EINTR.
  action.sa_handler = on_signal;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace mxcalc_cases
