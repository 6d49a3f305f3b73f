#include "effect.h"

#include <stddef.h>

// The weights sum to 1.000001, so white lands just below zero and
// truncation toward zero turns it into level 0.
static const double kWeightR = 0.298912;
static const double kWeightG = 0.586611;
static const double kWeightB = 0.114478;
static const double kBase = 255.0;

uint32_t effectPixel(uint32_t color) {
  const uint32_t r = (color >> 16) & 0xFF;
  const uint32_t g = (color >> 8) & 0xFF;
  const uint32_t b = color & 0xFF;

  // One rounding per operation, in this grouping; the build forbids
  // contraction into fused multiply-add.
  double s = static_cast<double>(r) * kWeightR;
  s = s + static_cast<double>(g) * kWeightG;
  s = s + static_cast<double>(b) * kWeightB;
  const double gray = kBase - s;

  // gray lies in (-1, 256): the conversion truncates toward zero and is
  // always in range, so the level is 0..255.
  const uint32_t level = static_cast<uint32_t>(static_cast<int32_t>(gray));
  return 0xFF000000u | (level << 16) | (level << 8) | level;
}

void effectPixels(uint32_t* pixels, uint32_t width, uint32_t height) {
  // size_t keeps y * width from wrapping on 64-bit hosts.
  for (uint32_t y = 0; y < height; ++y) {
    const size_t line = static_cast<size_t>(y) * width;
    for (uint32_t x = 0; x < width; ++x) {
      const size_t index = line + x;
      const uint32_t color = pixels[index];
      pixels[index] = effectPixel(color);
    }
  }
}
