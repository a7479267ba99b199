// mxcalc-cases: makes sets of cases with reference answers from mxcalc's own
// generator and solver, and checks another program against them.
#include <iostream>

#include "cases/commands.h"

namespace {

// Goes to standard error when no command is given, to standard output when asked for, and after
// the message when the command is unknown.
const char* const help =
    "usage: mxcalc-cases COMMAND ...\n"
    "  make [--seed S] [--invalid PERCENT] [--no-result PERCENT] [--force] DIR N\n"
    "      writes N cases (NNN.in, .out, .err, .status, .seed) made from seed S\n"
    "  answer [--force] DIR\n"
    "      writes the references of the inputs in DIR that lack them\n"
    "  show SEED\n"
    "      writes the instance that mxcalc -generate writes at that seed\n"
    "  check [-j N] [--time-limit SECONDS] [--memory-limit MB] [--report json:FILE]\n"
    "        [--report junit:FILE] [--report tap:FILE] [-q] [--color auto|always|never]\n"
    "        DIR -- PROGRAM [ARG...]\n"
    "      runs PROGRAM on every case and judges each run\n"
    "Exit status: 0 success, 1 a check found failures, 2 usage or setup error.\n";

}  // namespace

int main(int argc, char** argv) {
  using namespace mxcalc_cases;
  // argv[0] is skipped where there is one; with argc at 0 the list is empty and the usage is
  // shown.
  args a(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (a.empty()) {
    std::cerr << help;
    return 2;
  }
  std::string command = a[0];
  // The commands get only what follows their name.
  a.erase(a.begin());
  if (command == "-h" || command == "--help" || command == "help") {
    std::cout << help;
    // The flush brings a failed write to light here, so help sent to a full disk ends with 2, not
    // 0.
    return std::cout.flush() ? 0 : 2;
  }
  if (command == "make") return make_command(a);
  if (command == "answer") return answer_command(a);
  if (command == "show") return show_command(a);
  if (command == "check") return check_command(a);
  return setup_error("no command " + command + "\n" + help);
}
