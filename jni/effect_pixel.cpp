// SPDX-License-Identifier: Apache-2.0
#include "effect_pixel.h"

#include <stddef.h>
#include <stdint.h>

namespace kestrune {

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

void effectRowScalar(uint32_t* pixels, size_t count) {
#if defined(__riscv) && defined(__clang__)
  // clang 19 turns this loop into RVV floating-point code (widening
  // conversions, vfmul, vfadd, a narrowing truncation), which no emulator
  // this library is tested on can run (qemu 7.2 stops in its translator).
  // Until one can, riscv64 ships the scalar doubles every compiler emits
  // and the tests run.
#pragma clang loop vectorize(disable)
#endif
  for (size_t i = 0; i < count; ++i) pixels[i] = effectPixel(pixels[i]);
}

}  // namespace kestrune
