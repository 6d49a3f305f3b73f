// Integer-only row, for cores without a floating-point unit (ARMv5TE),
// where the double steps of effectPixel run in software.
#include "effect_row.h"

void effectRowInteger(uint32_t* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t color = pixels[i];
    const int32_t r = static_cast<int32_t>((color >> 16) & 0xFF);
    const int32_t g = static_cast<int32_t>((color >> 8) & 0xFF);
    const int32_t b = static_cast<int32_t>(color & 0xFF);
    const int32_t remainder = kLevelBase - (r * kWeightRMicro + g * kWeightGMicro + b * kWeightBMicro);
    uint32_t level = remainder > 0 ? static_cast<uint32_t>(remainder) / kLevelUnit : 0;
    // The one colour the double steps round down.
    if (remainder == kRoundedDownRemainder) level -= 1;
    pixels[i] = 0xFF000000u | (level << 16) | (level << 8) | level;
  }
}
