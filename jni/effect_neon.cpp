// NEON kernel (ARMv7 with NEON and AArch64), four pixels per vector: S in
// exact 32-bit multiply-accumulates, the division in float lanes.
#include "effect_row.h"

#if defined(__ARM_NEON)

#include <arm_neon.h>

#include "effect.h"

static inline uint32x4_t effectVectorNeon(uint32x4_t color) {
  const uint32x4_t byteMask = vdupq_n_u32(0xFF);
  const uint32x4_t red = vandq_u32(vshrq_n_u32(color, 16), byteMask);
  const uint32x4_t green = vandq_u32(vshrq_n_u32(color, 8), byteMask);
  const uint32x4_t blue = vandq_u32(color, byteMask);
  uint32x4_t sum = vmulq_n_u32(red, kWeightRMicro);
  sum = vmlaq_n_u32(sum, green, kWeightGMicro);
  sum = vmlaq_n_u32(sum, blue, kWeightBMicro);
  const int32x4_t remainder = vsubq_s32(vdupq_n_s32(kLevelBase), vreinterpretq_s32_u32(sum));
  // The one colour the double steps round down: one unit less of T >> 6.
  const uint32x4_t roundedDown = vceqq_s32(remainder, vdupq_n_s32(kRoundedDownRemainder));
  const int32x4_t units = vaddq_s32(vshrq_n_s32(remainder, kLevelShift), vreinterpretq_s32_u32(roundedDown));
  // units >= -4, so truncation toward zero also clamps the negative ones to
  // level 0. The values are far from subnormal, so flush-to-zero on ARMv7
  // changes nothing.
  const float32x4_t quotient = vmulq_f32(vcvtq_f32_s32(units), vdupq_n_f32(1.0f / kLevelDivisor));
  const uint32x4_t level = vreinterpretq_u32_s32(vcvtq_s32_f32(quotient));
  return vorrq_u32(vmulq_n_u32(level, 0x010101), vdupq_n_u32(0xFF000000u));
}

void effectRowNeon(uint32_t* pixels, size_t count) {
  const size_t vectorEnd = count & ~static_cast<size_t>(3);
  for (size_t i = 0; i < vectorEnd; i += 4) {
    vst1q_u32(pixels + i, effectVectorNeon(vld1q_u32(pixels + i)));
  }
  for (size_t i = vectorEnd; i < count; ++i) pixels[i] = effectPixel(pixels[i]);
}

#endif
