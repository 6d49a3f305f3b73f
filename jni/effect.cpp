#include "effect.h"

#include <stddef.h>

#include "cpu_arm.h"
#include "cpu_x86.h"
#include "effect_row.h"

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
  for (size_t i = 0; i < count; ++i) pixels[i] = effectPixel(pixels[i]);
}

typedef void (*EffectRow)(uint32_t* pixels, size_t count);

// The widest kernel this CPU runs. The choice is made afresh on every call,
// so the library keeps no dispatch state: compile-time target macros fix the
// baseline, cpuid and xgetbv answer for the wider x86 kernels, the auxiliary
// vector for the AArch64 dot products.
static EffectRow bestEffectRow() {
#if defined(__x86_64__) || defined(__i386__)
  switch (cpuX86Level()) {
    case kCpuX86Avx512Vnni:
      return effectRowAvx512Vnni;
    case kCpuX86Avx512Bw:
      return effectRowAvx512;
    case kCpuX86Avx2:
      return effectRowAvx2;
    case kCpuX86Ssse3:
      return effectRowSsse3;
    case kCpuX86Baseline:
      break;
  }
  return cpuHasSse2() ? effectRowSse2 : effectRowScalar;
#elif defined(__aarch64__)
  return cpuArmHasDotProduct() ? effectRowNeonDot : effectRowNeon;
#elif defined(__ARM_NEON)
  return effectRowNeon;
#elif defined(__arm__)
  // Without NEON there may be no floating-point unit either (ARMv5TE).
  return effectRowInteger;
#else
  return effectRowScalar;
#endif
}

void effectPixels(uint32_t* pixels, uint32_t width, uint32_t height) {
  // Rows are exactly width words apart, so the image is one run; size_t
  // keeps width * height from wrapping on 64-bit hosts.
  bestEffectRow()(pixels, static_cast<size_t>(width) * height);
}

void effectPixelsStrided(uint32_t* pixels, uint32_t width, uint32_t height, size_t strideWords) {
  // One kernel choice for the whole image, not one per row.
  const EffectRow row = bestEffectRow();
  for (uint32_t y = 0; y < height; ++y) {
    row(pixels + static_cast<size_t>(y) * strideWords, width);
  }
}
