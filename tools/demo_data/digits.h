// The digit pictures the demo's screens share: a pack of 16 by 16 pictures, the digits 0 to 9 in the
// ink, then blank ones up to the count (picture 13 a dash when asked: the three dashes of an
// unlimited count).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "menu/screen_data.h"

namespace demo {

inline std::vector<uint8_t> DigitPictures(int count, uint32_t ink, bool dashAt13 = false) {
  std::vector<texpack::Picture> digits;
  for (int d = 0; d < count; ++d) {
    std::vector<uint32_t> pixels(16 * 16, 0);
    if (d < 10) menutest::DrawText(pixels, 16, 3, 1, 2, std::to_string(d), ink);
    if (d == 13 && dashAt13) menutest::DrawText(pixels, 16, 3, 1, 2, "-", ink);
    digits.push_back({16, 16, 0, 0, texpack::Words(pixels), {}});
  }
  return texpack::Build(digits);
}

}  // namespace demo
