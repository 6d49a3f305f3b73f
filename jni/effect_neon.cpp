// SPDX-License-Identifier: Apache-2.0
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

// The steps are inlined into the row functions even at -Oz (the level
// newer ndk-builds use for Thumb code), where a call per vector would cost
// more than the vector's work.
#define KESTRUNE_INLINE inline __attribute__((always_inline))

namespace {

// Lanes 0-2 of `constants` hold the shifted weights, lane 3 the multiplier.
uint32x4_t shiftedCopyConstants() {
  const uint32_t lanes[4] = {kShiftedWeight0, kShiftedWeight1, kShiftedWeight2,
                             static_cast<uint32_t>(kQuotientMultiplier)};
  return vld1q_u32(lanes);
}

KESTRUNE_INLINE uint32x4_t withoutAlpha(uint32x4_t color) {
  return vandq_u32(color, vdupq_n_u32(0x00FFFFFF));
}

// All ones for the rounded-down colour: the sum of -S starts at -1 there.
KESTRUNE_INLINE uint32x4_t startOfSum(uint32x4_t rgb) {
  return vceqq_u32(rgb, vdupq_n_u32(kRoundedDownColor));
}

// sum + weight `lane` times rgb >> shift.
template <int lane, int shift>
KESTRUNE_INLINE uint32x4_t addShiftedCopy(uint32x4_t sum, uint32x4_t rgb, uint32x4_t constants) {
  uint32x4_t copy = rgb;
  if constexpr (shift > 0) copy = vshrq_n_u32(rgb, shift);
#if defined(__aarch64__)
  return vmlaq_laneq_u32(sum, copy, constants, lane);
#else
  return vmlaq_lane_u32(sum, copy, lane < 2 ? vget_low_u32(constants) : vget_high_u32(constants), lane % 2);
#endif
}

// floor(-S' * kQuotientMultiplier / 2^31) from -S'.
KESTRUNE_INLINE int32x4_t quotientOf(uint32x4_t negativeSum, uint32x4_t constants) {
#if defined(__aarch64__)
  return vqdmulhq_laneq_s32(vreinterpretq_s32_u32(negativeSum), vreinterpretq_s32_u32(constants), 3);
#else
  return vqdmulhq_lane_s32(vreinterpretq_s32_u32(negativeSum), vreinterpret_s32_u32(vget_high_u32(constants)),
                           1);
#endif
}

KESTRUNE_INLINE int32x4_t quotientFromShiftedCopies(uint32x4_t color, uint32x4_t constants) {
  const uint32x4_t rgb = withoutAlpha(color);
  uint32x4_t sum = addShiftedCopy<0, 0>(startOfSum(rgb), rgb, constants);
  sum = addShiftedCopy<1, 8>(sum, rgb, constants);
  return quotientOf(addShiftedCopy<2, 16>(sum, rgb, constants), constants);
}

// Eight levels from two vectors of quotients: 255 + the high halves, the
// negative one (white) clamped to 0 by the saturating narrowing.
KESTRUNE_INLINE uint8x8_t levelsOf(int32x4_t quotient0, int32x4_t quotient1) {
  const int32x4_t base = vdupq_n_s32(255 << 16);
  return vqmovun_s16(vcombine_s16(vaddhn_s32(quotient0, base), vaddhn_s32(quotient1, base)));
}

// 16 gray pixels from their levels: bytes level, level, level, 0xFF.
KESTRUNE_INLINE void storeGray(uint32_t* pixels, uint8x16_t levels) {
  const uint8x16x4_t gray = {{levels, levels, levels, vdupq_n_u8(0xFF)}};
  vst4q_u8(reinterpret_cast<uint8_t*>(pixels), gray);
}

// Four gray pixels from one vector of quotients, for short tails.
KESTRUNE_INLINE uint32x4_t grayOf(int32x4_t quotient) {
  const int32x4_t level = vmaxq_s32(vsraq_n_s32(vdupq_n_s32(255), quotient, 16), vdupq_n_s32(0));
  return vorrq_u32(vmulq_n_u32(vreinterpretq_u32_s32(level), 0x010101), vdupq_n_u32(0xFF000000u));
}

// 16 levels, the four vectors step by step: an in-order core needs
// independent steps between the dependent ones, and the compiler's
// scheduler does not always find them by itself.
KESTRUNE_INLINE uint8x16_t levelsFromShiftedCopies(const uint32_t* pixels, uint32x4_t constants) {
  const uint32x4_t rgb0 = withoutAlpha(vld1q_u32(pixels));
  const uint32x4_t rgb1 = withoutAlpha(vld1q_u32(pixels + 4));
  const uint32x4_t rgb2 = withoutAlpha(vld1q_u32(pixels + 8));
  const uint32x4_t rgb3 = withoutAlpha(vld1q_u32(pixels + 12));
  uint32x4_t sum0 = startOfSum(rgb0), sum1 = startOfSum(rgb1), sum2 = startOfSum(rgb2),
             sum3 = startOfSum(rgb3);
  sum0 = addShiftedCopy<0, 0>(sum0, rgb0, constants);
  sum1 = addShiftedCopy<0, 0>(sum1, rgb1, constants);
  sum2 = addShiftedCopy<0, 0>(sum2, rgb2, constants);
  sum3 = addShiftedCopy<0, 0>(sum3, rgb3, constants);
  sum0 = addShiftedCopy<1, 8>(sum0, rgb0, constants);
  sum1 = addShiftedCopy<1, 8>(sum1, rgb1, constants);
  sum2 = addShiftedCopy<1, 8>(sum2, rgb2, constants);
  sum3 = addShiftedCopy<1, 8>(sum3, rgb3, constants);
  sum0 = addShiftedCopy<2, 16>(sum0, rgb0, constants);
  sum1 = addShiftedCopy<2, 16>(sum1, rgb1, constants);
  sum2 = addShiftedCopy<2, 16>(sum2, rgb2, constants);
  sum3 = addShiftedCopy<2, 16>(sum3, rgb3, constants);
  const int32x4_t q0 = quotientOf(sum0, constants), q1 = quotientOf(sum1, constants);
  const int32x4_t q2 = quotientOf(sum2, constants), q3 = quotientOf(sum3, constants);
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
KESTRUNE_TARGET_DOTPROD KESTRUNE_INLINE uint32x4_t dotDigits(uint32x4_t acc, uint32x4_t color,
                                                             uint32x4_t digits) {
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
KESTRUNE_TARGET_DOTPROD KESTRUNE_INLINE uint32x4_t timesByteBase(uint32x4_t sum) {
  return vreinterpretq_u32_u8(vextq_u8(vdupq_n_u8(0), vreinterpretq_u8_u32(sum), 15));
}

// S' = S + 1 for the rounded-down colour, the one whose S is 147 * 10^6.
KESTRUNE_TARGET_DOTPROD KESTRUNE_INLINE uint32x4_t withRoundedDown(uint32x4_t sum) {
  return vsubq_u32(sum, vceqq_u32(sum, vdupq_n_u32(kLevelBase - kRoundedDownRemainder)));
}

// floor(-S' * kQuotientMultiplier / 2^31) for four pixel words; lanes 0-2
// of `constants` hold the digits, lane 3 the negated multiplier.
KESTRUNE_TARGET_DOTPROD KESTRUNE_INLINE int32x4_t quotientFromDigits(uint32x4_t color, uint32x4_t constants) {
  uint32x4_t sum = dotDigits<0>(vdupq_n_u32(0), color, constants);
  sum = dotDigits<1>(timesByteBase(sum), color, constants);
  sum = dotDigits<2>(timesByteBase(sum), color, constants);
  return quotientOf(withRoundedDown(sum), constants);
}

// 16 levels, the four vectors step by step (see levelsFromShiftedCopies).
KESTRUNE_TARGET_DOTPROD KESTRUNE_INLINE uint8x16_t levelsFromDigits(const uint32_t* pixels,
                                                                    uint32x4_t constants) {
  const uint32x4_t c0 = vld1q_u32(pixels), c1 = vld1q_u32(pixels + 4);
  const uint32x4_t c2 = vld1q_u32(pixels + 8), c3 = vld1q_u32(pixels + 12);
  const uint32x4_t zero = vdupq_n_u32(0);
  uint32x4_t sum0 = dotDigits<0>(zero, c0, constants), sum1 = dotDigits<0>(zero, c1, constants);
  uint32x4_t sum2 = dotDigits<0>(zero, c2, constants), sum3 = dotDigits<0>(zero, c3, constants);
  sum0 = dotDigits<1>(timesByteBase(sum0), c0, constants);
  sum1 = dotDigits<1>(timesByteBase(sum1), c1, constants);
  sum2 = dotDigits<1>(timesByteBase(sum2), c2, constants);
  sum3 = dotDigits<1>(timesByteBase(sum3), c3, constants);
  sum0 = dotDigits<2>(timesByteBase(sum0), c0, constants);
  sum1 = dotDigits<2>(timesByteBase(sum1), c1, constants);
  sum2 = dotDigits<2>(timesByteBase(sum2), c2, constants);
  sum3 = dotDigits<2>(timesByteBase(sum3), c3, constants);
  const int32x4_t q0 = quotientOf(withRoundedDown(sum0), constants);
  const int32x4_t q1 = quotientOf(withRoundedDown(sum1), constants);
  const int32x4_t q2 = quotientOf(withRoundedDown(sum2), constants);
  const int32x4_t q3 = quotientOf(withRoundedDown(sum3), constants);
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
