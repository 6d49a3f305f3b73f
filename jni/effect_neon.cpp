// NEON kernels (ARMv7 with NEON and AArch64), both dividing with a
// multiply-high (effect_row.h):
//  - effectRowNeon: -S from 32-bit multiply-accumulates of three shifted
//    copies of the word, the rounded-down colour found by comparing the
//    word itself;
//  - effectRowNeonDot (AArch64 with dot products): S from three udot.
// Each vector's steps form one dependent chain, so the loops work on 16
// pixels (AArch64: 32) at a time, enough independent chains for an
// in-order core to issue one vector operation per cycle. The levels are
// narrowed to bytes early, and one interleaving store writes 16 pixels
// from the level bytes (three times) and 0xFF.
#include "effect_row.h"

#if defined(__ARM_NEON)

#include <arm_neon.h>

#include "cpu_arm.h"
#include "effect.h"

namespace {

// floor(-S' * kQuotientMultiplier / 2^31) for four pixel words; lanes 0-2
// of `constants` hold the shifted weights, lane 3 the multiplier.
inline int32x4_t quotientFromShiftedCopies(uint32x4_t color, uint32x4_t constants) {
  const uint32x4_t rgb = vandq_u32(color, vdupq_n_u32(0x00FFFFFF));
  // All ones for the rounded-down colour: the accumulation starts at -1.
  uint32x4_t sum = vceqq_u32(rgb, vdupq_n_u32(kRoundedDownColor));
#if defined(__aarch64__)
  sum = vmlaq_laneq_u32(sum, rgb, constants, 0);
  sum = vmlaq_laneq_u32(sum, vshrq_n_u32(rgb, 8), constants, 1);
  sum = vmlaq_laneq_u32(sum, vshrq_n_u32(rgb, 16), constants, 2);
  return vqdmulhq_laneq_s32(vreinterpretq_s32_u32(sum), vreinterpretq_s32_u32(constants), 3);
#else
  const uint32x2_t low = vget_low_u32(constants);
  const uint32x2_t high = vget_high_u32(constants);
  sum = vmlaq_lane_u32(sum, rgb, low, 0);
  sum = vmlaq_lane_u32(sum, vshrq_n_u32(rgb, 8), low, 1);
  sum = vmlaq_lane_u32(sum, vshrq_n_u32(rgb, 16), high, 0);
  return vqdmulhq_lane_s32(vreinterpretq_s32_u32(sum), vreinterpret_s32_u32(high), 1);
#endif
}

uint32x4_t shiftedCopyConstants() {
  const uint32_t lanes[4] = {kShiftedWeight0, kShiftedWeight1, kShiftedWeight2,
                             static_cast<uint32_t>(kQuotientMultiplier)};
  return vld1q_u32(lanes);
}

// Eight levels from two vectors of quotients: 255 + the high halves, the
// negative one (white) clamped to 0 by the saturating narrowing.
inline uint8x8_t levelsOf(int32x4_t quotient0, int32x4_t quotient1) {
  const int32x4_t base = vdupq_n_s32(255 << 16);
  return vqmovun_s16(vcombine_s16(vaddhn_s32(quotient0, base), vaddhn_s32(quotient1, base)));
}

// 16 gray pixels from their levels: bytes level, level, level, 0xFF.
inline void storeGray(uint32_t* pixels, uint8x16_t levels) {
  const uint8x16x4_t gray = {{levels, levels, levels, vdupq_n_u8(0xFF)}};
  vst4q_u8(reinterpret_cast<uint8_t*>(pixels), gray);
}

// Four gray pixels from one vector of quotients, for short tails.
inline uint32x4_t grayOf(int32x4_t quotient) {
  const int32x4_t level = vmaxq_s32(vsraq_n_s32(vdupq_n_s32(255), quotient, 16), vdupq_n_s32(0));
  return vorrq_u32(vmulq_n_u32(vreinterpretq_u32_s32(level), 0x010101), vdupq_n_u32(0xFF000000u));
}

inline uint8x16_t levelsFromShiftedCopies(const uint32_t* pixels, uint32x4_t constants) {
  const int32x4_t q0 = quotientFromShiftedCopies(vld1q_u32(pixels), constants);
  const int32x4_t q1 = quotientFromShiftedCopies(vld1q_u32(pixels + 4), constants);
  const int32x4_t q2 = quotientFromShiftedCopies(vld1q_u32(pixels + 8), constants);
  const int32x4_t q3 = quotientFromShiftedCopies(vld1q_u32(pixels + 12), constants);
  return vcombine_u8(levelsOf(q0, q1), levelsOf(q2, q3));
}

}  // namespace

void effectRowNeon(uint32_t* pixels, size_t count) {
  const uint32x4_t constants = shiftedCopyConstants();
  size_t i = 0;
#if defined(__aarch64__)
  // 32 registers hold two blocks of 16 at once.
  for (; i + 32 <= count; i += 32) {
    const uint8x16_t levels0 = levelsFromShiftedCopies(pixels + i, constants);
    const uint8x16_t levels1 = levelsFromShiftedCopies(pixels + i + 16, constants);
    storeGray(pixels + i, levels0);
    storeGray(pixels + i + 16, levels1);
  }
#endif
  for (; i + 16 <= count; i += 16) storeGray(pixels + i, levelsFromShiftedCopies(pixels + i, constants));
  for (; i + 4 <= count; i += 4) {
    vst1q_u32(pixels + i, grayOf(quotientFromShiftedCopies(vld1q_u32(pixels + i), constants)));
  }
  for (; i < count; ++i) pixels[i] = effectPixel(pixels[i]);
}

#if defined(__aarch64__)

namespace {

// acc + the dot products of each word's four bytes with byte lane `lane` of
// `digits`. clang 14's arm_neon.h declares the dot-product intrinsics only
// for files built for such cores; its builtin keeps the instruction visible
// to the scheduler, which inline assembly would not.
template <int lane>
KESTRUNE_TARGET_DOTPROD inline uint32x4_t dotDigits(uint32x4_t acc, uint32x4_t color, uint32x4_t digits) {
#if defined(__clang__) && !defined(__ARM_FEATURE_DOTPROD)
  return vreinterpretq_u32_s8(__builtin_neon_vdotq_v(vreinterpretq_s8_u32(acc), vreinterpretq_s8_u32(color),
                                                     vreinterpretq_s8_u32(vdupq_laneq_u32(digits, lane)),
                                                     50));
#else
  return vdotq_laneq_u32(acc, vreinterpretq_u8_u32(color), vreinterpretq_u8_u32(digits), lane);
#endif
}

// Every lane times 256, by shifting the whole vector one byte up: each
// lane's top byte is zero here.
KESTRUNE_TARGET_DOTPROD inline uint32x4_t timesByteBase(uint32x4_t sum) {
  return vreinterpretq_u32_u8(vextq_u8(vdupq_n_u8(0), vreinterpretq_u8_u32(sum), 15));
}

// floor(-S' * kQuotientMultiplier / 2^31) for four pixel words; lanes 0-2
// of `constants` hold the digits, lane 3 the negated multiplier.
KESTRUNE_TARGET_DOTPROD inline int32x4_t quotientFromDigits(uint32x4_t color, uint32x4_t constants) {
  uint32x4_t sum = dotDigits<0>(vdupq_n_u32(0), color, constants);
  sum = dotDigits<1>(timesByteBase(sum), color, constants);
  sum = dotDigits<2>(timesByteBase(sum), color, constants);
  // S' = S + 1 for the rounded-down colour, the one whose S is 147 * 10^6.
  sum = vsubq_u32(sum, vceqq_u32(sum, vdupq_n_u32(kLevelBase - kRoundedDownRemainder)));
  return vqdmulhq_laneq_s32(vreinterpretq_s32_u32(sum), vreinterpretq_s32_u32(constants), 3);
}

KESTRUNE_TARGET_DOTPROD inline uint8x16_t levelsFromDigits(const uint32_t* pixels, uint32x4_t constants) {
  const int32x4_t q0 = quotientFromDigits(vld1q_u32(pixels), constants);
  const int32x4_t q1 = quotientFromDigits(vld1q_u32(pixels + 4), constants);
  const int32x4_t q2 = quotientFromDigits(vld1q_u32(pixels + 8), constants);
  const int32x4_t q3 = quotientFromDigits(vld1q_u32(pixels + 12), constants);
  return vcombine_u8(levelsOf(q0, q1), levelsOf(q2, q3));
}

}  // namespace

KESTRUNE_TARGET_DOTPROD void effectRowNeonDot(uint32_t* pixels, size_t count) {
  const uint32_t lanes[4] = {kDigitsHigh, kDigitsMiddle, kDigitsLow, 0u - kQuotientMultiplier};
  const uint32x4_t constants = vld1q_u32(lanes);
  size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const uint8x16_t levels0 = levelsFromDigits(pixels + i, constants);
    const uint8x16_t levels1 = levelsFromDigits(pixels + i + 16, constants);
    storeGray(pixels + i, levels0);
    storeGray(pixels + i + 16, levels1);
  }
  for (; i + 16 <= count; i += 16) storeGray(pixels + i, levelsFromDigits(pixels + i, constants));
  for (; i + 4 <= count; i += 4) {
    vst1q_u32(pixels + i, grayOf(quotientFromDigits(vld1q_u32(pixels + i), constants)));
  }
  for (; i < count; ++i) pixels[i] = effectPixel(pixels[i]);
}

#endif

#endif
