// The integer read alone against the plain reference: success, value and what
// is left unread, from sources that split the bytes at every place.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "reference_model.h"
#include "solve_driver.h"
#include "solver/int_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  size_t chunk = 1 + data[0] % 16;
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  long long expected = 0;
  size_t used = 0;
  bool expected_ok = mxcalc_test::reference_read_int(text, &expected, &used);
  mxcalc_test::trickle_source in(text, chunk);
  int32_t value = 0;
  bool ok = mxcalc::read_int(in.src, &value) == 1;
  std::string rest;
  for (int b = mxcalc::next_byte(in.src); b != mxcalc::end_of_input; b = mxcalc::next_byte(in.src))
    rest += static_cast<char>(b);
  if (ok != expected_ok || (ok && value != expected) || rest != text.substr(used)) {
    std::fprintf(stderr,
                 "read_int: ok %d value %d rest %zu bytes; reference: ok %d value %lld "
                 "rest %zu bytes\n",
                 ok, value, rest.size(), expected_ok, expected, text.size() - used);
    std::abort();
  }
  return 0;
}
