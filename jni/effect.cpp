// SPDX-License-Identifier: Apache-2.0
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

// The kernels this build has. The choice travels as this value, not as a
// function pointer: a table of kernel addresses would be data the loader
// has to relocate, and the library keeps no data of that kind.
enum EffectKernel {
  kKernelScalar,
  kKernelInteger,
  kKernelSse2,
  kKernelSsse3,
  kKernelAvx2,
  kKernelAvx512,
  kKernelAvx512Vnni,
  kKernelNeon,
  kKernelNeonDot,
};

// The widest kernel this CPU runs. The choice is made afresh on every call,
// so the library keeps no dispatch state: compile-time target macros fix the
// baseline, cpuid and xgetbv answer for the wider x86 kernels, the auxiliary
// vector for the AArch64 dot products.
static EffectKernel bestEffectKernel() {
#if defined(__x86_64__) || defined(__i386__)
  switch (cpuX86Level()) {
    case kCpuX86Avx512Vnni:
      return kKernelAvx512Vnni;
    case kCpuX86Avx512Bw:
      return kKernelAvx512;
    case kCpuX86Avx2:
      return kKernelAvx2;
    case kCpuX86Ssse3:
      return kKernelSsse3;
    case kCpuX86Baseline:
      break;
  }
  return cpuHasSse2() ? kKernelSse2 : kKernelScalar;
#elif defined(__aarch64__)
  return cpuArmHasDotProduct() ? kKernelNeonDot : kKernelNeon;
#elif defined(__ARM_NEON)
  return kKernelNeon;
#elif defined(__arm__)
  // Without NEON there may be no floating-point unit either (ARMv5TE).
  return kKernelInteger;
#else
  return kKernelScalar;
#endif
}

static void runEffectKernel(EffectKernel kernel, uint32_t* pixels, size_t count) {
  switch (kernel) {
#if defined(__x86_64__) || defined(__i386__)
    case kKernelSse2:
      effectRowSse2(pixels, count);
      return;
    case kKernelSsse3:
      effectRowSsse3(pixels, count);
      return;
    case kKernelAvx2:
      effectRowAvx2(pixels, count);
      return;
    case kKernelAvx512:
      effectRowAvx512(pixels, count);
      return;
    case kKernelAvx512Vnni:
      effectRowAvx512Vnni(pixels, count);
      return;
#endif
#if defined(__ARM_NEON)
    case kKernelNeon:
      effectRowNeon(pixels, count);
      return;
#endif
#if defined(__aarch64__)
    case kKernelNeonDot:
      effectRowNeonDot(pixels, count);
      return;
#endif
    case kKernelInteger:
      effectRowInteger(pixels, count);
      return;
    default:
      effectRowScalar(pixels, count);
      return;
  }
}

void effectPixels(uint32_t* pixels, uint32_t width, uint32_t height) {
  // Rows are exactly width words apart, so the image is one run; size_t
  // keeps width * height from wrapping on 64-bit hosts.
  runEffectKernel(bestEffectKernel(), pixels, static_cast<size_t>(width) * height);
}

void effectPixelsStrided(uint32_t* pixels, uint32_t width, uint32_t height, size_t strideWords) {
  // One kernel choice for the whole image, not one per row.
  const EffectKernel kernel = bestEffectKernel();
  for (uint32_t y = 0; y < height; ++y) {
    runEffectKernel(kernel, pixels + static_cast<size_t>(y) * strideWords, width);
  }
}
