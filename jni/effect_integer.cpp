// SPDX-License-Identifier: Apache-2.0
// Integer-only row, for cores without a floating-point unit (ARMv5TE),
// where the double steps of effectPixel run in software. It divides with
// the multiply-high of the NEON kernels (effect_row.h), one 32x32 -> 64-bit
// multiply per pixel.
#include "effect_row.h"

// Thumb-1, the default state of such builds, has no long multiply: there
// the product would call a library routine for every pixel. The row is ARM
// code whatever the file is built as, so no build needs per-file options.
#if defined(__thumb__) && !defined(__thumb2__)
#define KESTRUNE_ARM_STATE __attribute__((target("arm")))
#else
#define KESTRUNE_ARM_STATE
#endif

namespace kestrune {

KESTRUNE_ARM_STATE void effectRowInteger(uint32_t* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint32_t rgb = pixels[i] & 0x00FFFFFFu;
    // -S' (mod 2^32) from three shifted copies of the word.
    uint32_t negative = rgb * kShiftedWeight0 + (rgb >> 8) * kShiftedWeight1 + (rgb >> 16) * kShiftedWeight2;
    if (rgb == kRoundedDownColor) negative -= 1;
    const int64_t product = static_cast<int64_t>(static_cast<int32_t>(negative)) * kQuotientMultiplier;
    int32_t level = 255 + static_cast<int32_t>(product >> kQuotientShift);
    level &= ~(level >> 8);  // white: -1 -> 0; as a max, clang -Oz adds three instructions
    const uint32_t gray = static_cast<uint32_t>(level);
    pixels[i] = 0xFF000000u | (gray << 16) | (gray << 8) | gray;
  }
}

}  // namespace kestrune
