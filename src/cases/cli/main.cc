// mxcalc-cases: makes sets of cases with reference answers from mxcalc's own
// generator and solver, and checks another program against them.
#include <exception>
#include <iostream>

#include "cases/cli/commands.h"

namespace {

// Adjacent literals join into one string, so each line needs its own \n. It is printed on stdout
// when asked for, on stderr when no command is given, and after the error for an unknown command.
// It repeats the options that each command's own usage string lists, so a changed option has to be
// edited in both.
const char* const help =
    "usage: mxcalc-cases COMMAND ...\n"
    "  make [--seed S] [--invalid PERCENT] [--no-result PERCENT] [--catch-all] [--force] DIR N\n"
    "      writes N cases (NNN.in, .out, .err, .status, .seed) made from seed S\n"
    "  answer [--force] DIR\n"
    "      writes the references of the inputs in DIR that lack them\n"
    "  show SEED [KIND]\n"
    "      writes the instance that mxcalc -generate writes at that seed (changed, with KIND)\n"
    "  check [-j N] [--time-limit SECONDS] [--wall-limit SECONDS] [--memory-limit MB]\n"
    "        [--output-limit MB] [--process-limit N] [--isolation auto|on|off]\n"
    "        [--cgroup auto|off|DIR] [--allow DIR]...\n"
    "        [--cases LIST] [--failed-from REPORT] [--report json|junit|tap|html:FILE]...\n"
    "        [-q] [-v] [--color auto|always|never] [--max-failures N] [--repeat N]\n"
    "        [--show-output] DIR -- PROGRAM [ARG...]\n"
    "      runs PROGRAM on every case, each run in a sandbox, and judges each run\n"
    "  shrink [--max-runs N] [-o FILE] [the limits and --isolation of check]\n"
    "         CASE -- PROGRAM [ARG...]\n"
    "      the smallest instance on which PROGRAM still fails as it fails on CASE\n"
    "  grade SET SUBMISSIONS -o OUT [--build CMD] [--run CMD] [--shard K/N]\n"
    "        [--regrade [NAME...]] [--dry-run] [the limits of check]\n"
    "  grade --merge OUT... -o OUT\n"
    "      builds and checks every submission of a class into a gradebook, with\n"
    "      feedback for each and a page for the class\n"
    "  audit SET [--extend N [--seed S]] [--report json:FILE]\n"
    "  audit SET [the limits of check] --expect VERDICT -- PROGRAM [ARG...]\n"
    "  audit SET [the limits of check] --expect-file FILE | --slow-correct -- PROGRAM\n"
    "      whether the cases catch the mistakes students typically make (adding\n"
    "      cases that do), and whether known programs get the verdicts they should\n"
    "  --version\n"
    "      the version of mxcalc-cases\n"
    "Exit status: 0 success, 1 a check found failures, 2 usage or setup error,\n"
    "128 + N after signal N.\n";

}  // namespace

// Takes the command name off the arguments, answers the help and version requests itself, and
// hands what is left to one command function, whose return value becomes the exit status.
int main(int argc, char** argv) {
  using namespace mxcalc_cases;
  // With argc 0 there is no program name to skip; starting at argv + 1 would then put the start of
  // the range past its end.
  args a(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (a.empty()) {
    std::cerr << help;
    return 2;
  }
  // A copy, not a reference: the erase below moves the next argument into a[0].
  std::string command = a[0];
  a.erase(a.begin());
  if (command == "-h" || command == "--help" || command == "help") {
    std::cout << help;
    return finish_output();
  }
  if (command == "--version") {
    std::cout << "mxcalc-cases " << MXCALC_VERSION << "\n";
    return finish_output();
  }
  // COMMAND -h (before any --): that command's usage.
  const struct {
    const char* name;
    const char* usage;
  } usages[] = {
    {"make", make_usage},
    {"answer", answer_usage},
    {"show", show_usage},
    {"check", check_usage},
    {"shrink", shrink_usage},
    {"audit", audit_usage},
#if defined(MXCALC_HAVE_SQLITE)
    {"grade", grade_usage},
#endif
  };
  // An unknown name matches no row and falls through to the error at the end. Without SQLite,
  // grade has no row either, so "grade -h" reaches the message that says why it is unavailable.
  for (const auto& u : usages) {
    if (command != u.name) continue;
    for (const std::string& arg : a) {
      // What follows -- belongs to the program under test: in "check DIR -- prog -h" the -h is
      // left for prog, while "check -h" prints the usage of check.
      if (arg == "--") break;
      if (arg == "-h" || arg == "--help") {
        std::cout << u.usage << "\n";
        return finish_output();
      }
    }
  }
  // Errors are returned, not thrown; what the library may still throw (no
  // memory) ends the command with its status, not an abort.
  try {
    if (command == "make") return make_command(a);
    if (command == "answer") return answer_command(a);
    if (command == "show") return show_command(a);
    if (command == "check") return check_command(a);
    if (command == "shrink") return shrink_command(a);
    if (command == "audit") return audit_command(a);
#if defined(MXCALC_HAVE_SQLITE)
    if (command == "grade") return grade_command(a);
#else
    // Keeps the name known in a build without SQLite, so the user learns the reason instead of
    // reading "no command grade".
    if (command == "grade") return setup_error("grade: this mxcalc-cases was built without SQLite");
#endif
  } catch (const std::exception& e) {
    return setup_error(command + ": " + e.what());
  }
  return setup_error("no command " + command + "\n" + help);
}
