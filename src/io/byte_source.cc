/*
 * Presents a caller's string as a single window whose fill adds nothing, so the input ends when
 * the window is used up.
 */
#include "io/byte_source.h"

namespace mxcalc {

static size_t no_more_bytes(byte_source&) {
  return 0;
}

byte_source string_source(std::string_view text) {
  byte_source src;
  src.cur = reinterpret_cast<const unsigned char*>(text.data());
  src.end = src.cur + text.size();
  src.fill = no_more_bytes;
  return src;
}

}  // namespace mxcalc
