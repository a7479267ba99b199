// The help text as a user sees it, for the program name given.
#pragma once

#include <string>

namespace mxcalc_test {

// The id stands in the text twice, after the title and quoted in the last line, so one constant
// keeps the two equal. The program name goes into the usage line unchanged, so a caller passes it
// exactly as the binary is expected to print it.
inline std::string expected_help(const std::string& program_name) {
  const std::string id = "$Id: z8q51kvr-hw41k-mxcalc 461 2018-11-02 11:51:24Z qd $";
  return "Generator and reference solution of the HW41k\n" + id + "\nUsage:\n" + program_name +
         " [-generate] [-h]\n"
         "Generator is enabled by -generate argument and produce a random instance of the HW41k\n"
         "Generator is also invoked if the program binary contains \"gener\" string, e.g., using "
         "symbolic link such as generate\n"
         "Otherwise a reference solution expects the input and produces the output as it is "
         "required in the assigment of the 41k\n"
         "-h prints this help message\n"
         "\nIn a case of any troubles report them to the teachers together with the '" +
         id + "'\n";
}

}  // namespace mxcalc_test
