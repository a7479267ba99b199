#include "solver/byte_flags.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace mxcalc;

namespace {

uint64_t word_of(const unsigned char* bytes) {
  uint64_t w = 0;
  for (int i = 7; i >= 0; --i) w = w << 8 | bytes[i];
  return w;
}

// Every byte value after every count of digits, whatever comes after it:
// the subtraction's borrows and the addition's carries must not reach back
// to the first byte that is not a digit. The bytes around '0' and '9' are the
// ones a wrong constant would get wrong.
TEST(ByteFlags, LeadingDigitsStopAtTheFirstOtherByteWhateverFollows) {
  const unsigned char digits[] = {'0', '9', '5', '0', '1', '9', '0', '8'};
  const unsigned char fillers[] = {0x00, '/', '0', '9', ':', 0x7F, 0x80, 0xFF};
  for (int count = 0; count <= 8; ++count) {
    for (int stop = 0; stop < 256; ++stop) {
      for (unsigned char filler : fillers) {
        unsigned char bytes[8];
        std::memset(bytes, filler, sizeof bytes);
        std::memcpy(bytes, digits, static_cast<size_t>(count));
        if (count < 8) bytes[count] = static_cast<unsigned char>(stop);
        int expected = 0;
        while (expected < 8 && bytes[expected] >= '0' && bytes[expected] <= '9') ++expected;
        ASSERT_EQ(leading_digits(word_of(bytes)), expected)
            << count << " digits, then byte " << stop << ", then " << int{filler};
      }
    }
  }
}

}  // namespace
