/*
 * Chooses what the program does from its name and arguments, and writes the fixed texts of the
 * help and generator modes. Selection only reads argv, and the texts go to the sink unflushed, so
 * the caller decides when they appear.
 */
#include "main/mode.h"

#include <cstring>

namespace mxcalc {

namespace {

// Follows "HW" directly in the texts, which gives "HW41k".
constexpr const char* assignment = "41k";
constexpr const char* version_id = "$Id: z8q51kvr-hw41k-mxcalc 461 2018-11-02 11:51:24Z qd $";

void write3(output_sink& out, const char* before, const char* arg, const char* after) {
  sink_write(out, before);
  sink_write(out, arg);
  sink_write(out, after);
}

}  // namespace

mode select_mode(int argc, const char* const* argv) {
  const char* program_name = argc > 0 && argv[0] != nullptr ? argv[0] : "";
  // The search covers the whole path, so /home/u/generated/mxcalc also selects the generator. Case
  // counts: "Generator" does not match.
  bool generate = std::strstr(program_name, "gener") != nullptr;
  bool help = false;
  for (int i = 1; i < argc; ++i) {
    // Arguments must match in full, and unknown ones are ignored: "-generate=1" changes nothing.
    if (std::strcmp(argv[i], "-generate") == 0) generate = true;
    if (std::strcmp(argv[i], "-h") == 0) help = true;
  }
  // Tested after the loop, so -h wins wherever it stands.
  if (help) return mode::help;
  return generate ? mode::generate : mode::solve;
}

void write_help(output_sink& err, const char* program_name) {
  write3(err, "Generator and reference solution of the HW", assignment, "\n");
  write3(err, "", version_id, "\n");
  sink_write(err, "Usage:\n");
  write3(err, "", program_name, " [-generate] [-h]\n");
  write3(err, "Generator is enabled by -generate argument and produce a random instance of the HW",
         assignment, "\n");
  sink_write(err,
             "Generator is also invoked if the program binary contains \"gener\" string, e.g., "
             "using symbolic link such as generate\n");
  write3(err,
         "Otherwise a reference solution expects the input and produces the output as it is "
         "required in the assigment of the ",
         assignment, "\n");
  sink_write(err, "-h prints this help message\n");
  write3(err, "\nIn a case of any troubles report them to the teachers together with the '",
         version_id, "'\n");
}

void write_generator_notice(output_sink& err) {
  write3(err, "Generate a random instance for HW", assignment, "\n");
}

}  // namespace mxcalc
