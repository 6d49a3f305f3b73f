// SPDX-License-Identifier: Apache-2.0
// Plain NEON kernel, effectRowNeon (ARMv7 with NEON and AArch64; the
// kernel with dot products is in effect_neon_dot.cpp): -S from 32-bit
// multiply-accumulates of three shifted copies of the word, the
// rounded-down colour found by comparing the word itself, the division by
// a multiply-high (effect_row.h). Each vector's steps form one dependent
// chain, so the loops work on several vectors at a time, enough
// independent chains for an in-order core to issue one vector operation
// per cycle. The levels are narrowed to bytes, and one interleaving store
// writes 8 or 16 pixels from the level bytes (three times) and 0xFF.
#include "effect_row.h"

#if defined(__ARM_NEON)

#include <arm_neon.h>

namespace kestrune {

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

#if !defined(__aarch64__)

// ARMv7: the whole rows of 24 pixels, in assembly (returns how many pixels
// it rewrote). With intrinsics clang keeps the three weights and the
// multiplier as four full registers instead of one register's lanes, runs
// out of the sixteen and spills, and at -Oz runs the chains one after
// another; that loop models at 8.4 cycles per pixel on the Cortex-A53 and
// 6.2 on the A55 (its A64 translation, bench/arm), this one at 4.5 and 3.5,
// at every optimisation level. Registers:
//   q0      the shifted weights in d0[0], d0[1], d1[0], the multiplier in d1[1]
//   q1      the rounded-down colour; q14: 255 << 16
//   q2-q13  three groups of 8 pixels, group g in q(2 + 4g) to q(5 + 4g):
//           the words in the first two (alpha cleared, then shifted by 8
//           twice), -S' in the other two. vqdmulh turns -S' into the
//           quotient, vaddhn adds 255 << 16 and narrows both into the
//           third register's halves (16-bit levels, -1 for white), and
//           vqmovun writes the level bytes, 0 for white, into the first
//           three planes of the group's vst4; the fourth is 0xFF.
// Each group is two chains of four pixels: A and B (group 0: words q2,
// q3, sums q4, q5), C and D (group 1), E and F (group 2); every line says
// which chain or group it advances, and how. The order is a schedule for
// the in-order cores (Cortex-A53, A55 on the model of bench/arm): the six
// chains' steps interleave so that each result is used a few instructions
// after it is made.
size_t rowsOfTwentyFour(uint32_t* pixels, size_t count) {
  if (count < 24) return 0;
  const uint32_t* load = pixels;
  uint32_t* store = pixels;
  const uint32_t* const end = pixels + count / 24 * 24;
  __asm__ volatile(
      "vmov d0, %[weight0], %[weight1]\n\t"     // k0, k1
      "vmov d1, %[weight2], %[multiplier]\n\t"  // k2, m
      "vdup.32 q1, %[roundedDown]\n\t"
      "vmov.i32 q14, #0xff0000\n\t"  // 255 << 16
      "1:\n\t"
      "vld1.32 {d4, d5}, [%[load]]!\n\t"          // A: load pixels 0-3
      "vld1.32 {d6, d7}, [%[load]]!\n\t"          // B: load pixels 4-7
      "vld1.32 {d12, d13}, [%[load]]!\n\t"        // C: load pixels 8-11
      "vld1.32 {d14, d15}, [%[load]]!\n\t"        // D: load pixels 12-15
      "vld1.32 {d20, d21}, [%[load]]!\n\t"        // E: load pixels 16-19
      "vld1.32 {d22, d23}, [%[load]]!\n\t"        // F: load pixels 20-23
      "vbic.i32 q2, #0xff000000\n\t"              // A: rgb, alpha cleared
      "vbic.i32 q3, #0xff000000\n\t"              // B: rgb, alpha cleared
      "vbic.i32 q6, #0xff000000\n\t"              // C: rgb, alpha cleared
      "vbic.i32 q7, #0xff000000\n\t"              // D: rgb, alpha cleared
      "vbic.i32 q10, #0xff000000\n\t"             // E: rgb, alpha cleared
      "vbic.i32 q11, #0xff000000\n\t"             // F: rgb, alpha cleared
      "vceq.i32 q4, q2, q1\n\t"                   // A: -S' := -1 for the rounded-down colour, else 0
      "vceq.i32 q5, q3, q1\n\t"                   // B: -S' := -1 for the rounded-down colour, else 0
      "vceq.i32 q8, q6, q1\n\t"                   // C: -S' := -1 for the rounded-down colour, else 0
      "vceq.i32 q9, q7, q1\n\t"                   // D: -S' := -1 for the rounded-down colour, else 0
      "vceq.i32 q12, q10, q1\n\t"                 // E: -S' := -1 for the rounded-down colour, else 0
      "vceq.i32 q13, q11, q1\n\t"                 // F: -S' := -1 for the rounded-down colour, else 0
      "vmla.i32 q4, q2, d0[0]\n\t"                // A: -S' += k0 rgb
      "vshr.u32 q2, q2, #8\n\t"                   // A: rgb >> 8
      "vmla.i32 q8, q6, d0[0]\n\t"                // C: -S' += k0 rgb
      "vshr.u32 q6, q6, #8\n\t"                   // C: rgb >> 8
      "vmla.i32 q9, q7, d0[0]\n\t"                // D: -S' += k0 rgb
      "vshr.u32 q7, q7, #8\n\t"                   // D: rgb >> 8
      "vmla.i32 q5, q3, d0[0]\n\t"                // B: -S' += k0 rgb
      "vmla.i32 q4, q2, d0[1]\n\t"                // A: -S' += k1 (rgb >> 8)
      "vshr.u32 q2, q2, #8\n\t"                   // A: rgb >> 16
      "vmla.i32 q12, q10, d0[0]\n\t"              // E: -S' += k0 rgb
      "vshr.u32 q3, q3, #8\n\t"                   // B: rgb >> 8
      "vmla.i32 q8, q6, d0[1]\n\t"                // C: -S' += k1 (rgb >> 8)
      "vshr.u32 q6, q6, #8\n\t"                   // C: rgb >> 16
      "vmla.i32 q13, q11, d0[0]\n\t"              // F: -S' += k0 rgb
      "vshr.u32 q11, q11, #8\n\t"                 // F: rgb >> 8
      "vshr.u32 q10, q10, #8\n\t"                 // E: rgb >> 8
      "vmla.i32 q5, q3, d0[1]\n\t"                // B: -S' += k1 (rgb >> 8)
      "vshr.u32 q3, q3, #8\n\t"                   // B: rgb >> 16
      "vmla.i32 q9, q7, d0[1]\n\t"                // D: -S' += k1 (rgb >> 8)
      "vshr.u32 q7, q7, #8\n\t"                   // D: rgb >> 16
      "vmla.i32 q4, q2, d1[0]\n\t"                // A: -S' += k2 (rgb >> 16): -S' done
      "vmla.i32 q8, q6, d1[0]\n\t"                // C: -S' += k2 (rgb >> 16): -S' done
      "vmla.i32 q12, q10, d0[1]\n\t"              // E: -S' += k1 (rgb >> 8)
      "vshr.u32 q10, q10, #8\n\t"                 // E: rgb >> 16
      "vmla.i32 q5, q3, d1[0]\n\t"                // B: -S' += k2 (rgb >> 16): -S' done
      "vmla.i32 q9, q7, d1[0]\n\t"                // D: -S' += k2 (rgb >> 16): -S' done
      "vqdmulh.s32 q4, q4, d1[1]\n\t"             // A: quotient, floor(-S' m / 2^31)
      "vqdmulh.s32 q8, q8, d1[1]\n\t"             // C: quotient, floor(-S' m / 2^31)
      "vmla.i32 q13, q11, d0[1]\n\t"              // F: -S' += k1 (rgb >> 8)
      "vshr.u32 q11, q11, #8\n\t"                 // F: rgb >> 16
      "vmla.i32 q12, q10, d1[0]\n\t"              // E: -S' += k2 (rgb >> 16): -S' done
      "vqdmulh.s32 q5, q5, d1[1]\n\t"             // B: quotient, floor(-S' m / 2^31)
      "vaddhn.i32 d8, q4, q14\n\t"                // A: 16-bit level, 255 + quotient >> 16, into d8
      "vqdmulh.s32 q9, q9, d1[1]\n\t"             // D: quotient, floor(-S' m / 2^31)
      "vaddhn.i32 d16, q8, q14\n\t"               // C: 16-bit level, 255 + quotient >> 16, into d16
      "vmla.i32 q13, q11, d1[0]\n\t"              // F: -S' += k2 (rgb >> 16): -S' done
      "vmov.i8 d7, #0xff\n\t"                     // group 0: the alpha plane, 0xFF
      "vqdmulh.s32 q12, q12, d1[1]\n\t"           // E: quotient, floor(-S' m / 2^31)
      "vaddhn.i32 d9, q5, q14\n\t"                // B: 16-bit level, 255 + quotient >> 16, into d9
      "vmov.i8 d15, #0xff\n\t"                    // group 1: the alpha plane, 0xFF
      "vaddhn.i32 d17, q9, q14\n\t"               // D: 16-bit level, 255 + quotient >> 16, into d17
      "vqdmulh.s32 q13, q13, d1[1]\n\t"           // F: quotient, floor(-S' m / 2^31)
      "vaddhn.i32 d24, q12, q14\n\t"              // E: 16-bit level, 255 + quotient >> 16, into d24
      "vqmovun.s16 d5, q4\n\t"                    // group 0: level bytes (white clamped to 0), plane 1 (g)
      "vqmovun.s16 d6, q4\n\t"                    // group 0: level bytes (white clamped to 0), plane 2 (r)
      "vqmovun.s16 d4, q4\n\t"                    // group 0: level bytes (white clamped to 0), plane 0 (b)
      "vqmovun.s16 d14, q8\n\t"                   // group 1: level bytes (white clamped to 0), plane 2 (r)
      "vaddhn.i32 d25, q13, q14\n\t"              // F: 16-bit level, 255 + quotient >> 16, into d25
      "vqmovun.s16 d13, q8\n\t"                   // group 1: level bytes (white clamped to 0), plane 1 (g)
      "vst4.8 {d4, d5, d6, d7}, [%[store]]!\n\t"  // group 0: store 8 gray pixels, planes interleaved
      "vqmovun.s16 d12, q8\n\t"                   // group 1: level bytes (white clamped to 0), plane 0 (b)
      "vmov.i8 d23, #0xff\n\t"                    // group 2: the alpha plane, 0xFF
      "vqmovun.s16 d21, q12\n\t"                  // group 2: level bytes (white clamped to 0), plane 1 (g)
      "vqmovun.s16 d22, q12\n\t"                  // group 2: level bytes (white clamped to 0), plane 2 (r)
      "vqmovun.s16 d20, q12\n\t"                  // group 2: level bytes (white clamped to 0), plane 0 (b)
      "vst4.8 {d12, d13, d14, d15}, [%[store]]!\n\t"  // group 1: store 8 gray pixels, planes interleaved
      "vst4.8 {d20, d21, d22, d23}, [%[store]]!\n\t"  // group 2: store 8 gray pixels, planes interleaved
      "cmp %[store], %[end]\n\t"                      // the next 24, until the end
      "bne 1b"
      : [load] "+r"(load), [store] "+r"(store)
      : [end] "r"(end), [weight0] "r"(kShiftedWeight0), [weight1] "r"(kShiftedWeight1),
        [weight2] "r"(kShiftedWeight2), [multiplier] "r"(kQuotientMultiplier),
        [roundedDown] "r"(kRoundedDownColor)
      : "cc", "memory", "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "d9", "d10", "d11", "d12",
        "d13", "d14", "d15", "d16", "d17", "d18", "d19", "d20", "d21", "d22", "d23", "d24", "d25", "d26",
        "d27", "d28", "d29");
  return count / 24 * 24;
}

#endif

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
#else
  i = rowsOfTwentyFour(pixels, count);
#endif
  for (; i + 16 <= count; i += 16) storeGray(pixels + i, levelsFromShiftedCopies(pixels + i, constants));
  for (; i + 4 <= count; i += 4) {
    vst1q_u32(pixels + i, grayOf(quotientFromShiftedCopies(vld1q_u32(pixels + i), constants)));
  }
  for (; i < count; ++i) pixels[i] = effectPixel(pixels[i]);
}

}  // namespace kestrune

#endif
