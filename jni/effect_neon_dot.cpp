// SPDX-License-Identifier: Apache-2.0
// NEON kernel with dot products (AArch64 with ARMv8.2 udot: Cortex-A55,
// A510, A76 and later), exact by the steps in effect_row.h. Per four
// pixels it takes ten vector instructions besides the load and the store:
//   movi     first sum := 0xFF000000 (its top byte is the output's alpha)
//   udot     + 1 b + 8 g + 4 r
//   shl      * 256
//   udot     + 191 b + 243 g + 143 r
//   cmeq     16-bit compare of (g, b) with 0x5CBA
//   sli      * 256, the compare's low byte (255 or 0) inserted below
//   udot     + 46 b + 115 g + 160 r: S'
//   uqsub    x = max(0, 255000001 - S')
//   sqdmulh  by floor(2^47 / 10^6): the level in byte 2 of each lane
//   tbl      output words: the level three times, alpha from the first sum
// Each group of four pixels is one dependent sequence, so the main loop
// runs six of them in lock-step (24 pixels): enough independent work for
// an in-order core (A55, A510) to issue without waiting, and few enough
// registers (four per group) to keep all six and the four constants. The
// output words are finished in registers and stored with stp, fewer store
// operations than interleaving byte planes with st4.
//
// The main loop is inline assembly. Written with the same steps in
// intrinsics, clang 14 hoists the digit splat out of the loop, losing
// udot's by-element form (which the A55 issues two at a time), and orders
// the groups for no in-order core: 3.1 against 2.7 cycles per pixel on the
// A55 model, 2.6 against 1.8 on the A510 (the out-of-order cores see no
// difference). The tail uses intrinsics, four pixels at a time.
#include "effect_row.h"

#if defined(__aarch64__)

#include <arm_neon.h>

// Code for cores with dot products, on a function instead of a whole file,
// so that the build descriptions need no per-file flags. No spelling suits
// both compilers: clang 14 ignores "arch=armv8.2-a+dotprod" and GCC 12
// rejects "dotprod" (its "+dotprod" leaves the assembler without the
// instruction).
#if defined(__clang__)
#define KESTRUNE_TARGET_DOTPROD __attribute__((target("dotprod")))
#else
#define KESTRUNE_TARGET_DOTPROD __attribute__((target("arch=armv8.2-a+dotprod")))
#endif

namespace kestrune {

namespace {

// The exact integer form of effect_row.h, built for this kernel.
//
// S from byte dot products (udot) over the pixel bytes b, g, r, a, one
// per base-256 digit of the weights, Horner-style:
//   S = 65536 (1 b + 8 g + 4 r) + 256 (191 b + 243 g + 143 r) + (46 b + 115 g + 160 r)
// The partial sums stay below 2^24 before each shift by 8 (13 * 255, then
// 256 * 3315 + 577 * 255), so no bit of them is lost.
const uint32_t kDigitsHigh = 0x00040801;    // bytes b:1 g:8 r:4 a:0
const uint32_t kDigitsMiddle = 0x008FF3BF;  // bytes b:191 g:243 r:143 a:0
const uint32_t kDigitsLow = 0x00A0732E;     // bytes b:46 g:115 r:160 a:0
constexpr int32_t digitWeight(int shift) {
  return 65536 * static_cast<int32_t>((kDigitsHigh >> shift) & 0xFF) +
         256 * static_cast<int32_t>((kDigitsMiddle >> shift) & 0xFF) +
         static_cast<int32_t>((kDigitsLow >> shift) & 0xFF);
}
static_assert(digitWeight(0) == kWeightBMicro && digitWeight(8) == kWeightGMicro &&
                  digitWeight(16) == kWeightRMicro,
              "base-256 digits of the weights");

// The dot-product kernel's own steps around those sums:
//  - The first sum starts at 0xFF000000 instead of 0: the shift by 16 that
//    Horner's form gives it pushes that byte out of every lane, and until
//    then it is the 0xFF the output words take as alpha.
//  - The rounded-down colour: a 16-bit compare of each word's low half
//    (g, b) with 0x5CBA, whose low byte is inserted under the middle sum as
//    it is shifted by 8, adds 255 to S for the 256 colours with those g and
//    b. Among them only 0xF05CBA has (255 * 10^6 - S) mod 10^6 below 255
//    (it is 0; the next is 5344), so only its level drops, by one.
//  - The division on the positive remainder x = max(0, 255 * 10^6 + 1 - S'),
//    one saturating subtract: floor(x * kQuotientMultiplier / 2^47) is
//    x / 10^6 lowered by less than 7e-7 for x < 2^28, so it is floor(x / 10^6),
//    or one less where x is a multiple of 10^6: floor((x - 1) / 10^6) either
//    way, which is the level floor((255 * 10^6 - S') / 10^6). White
//    (S' = 255000255, the only S' above 255 * 10^6 + 1) gives x = 0, level 0.
//    On 32-bit lanes sqdmulh leaves the level in byte 2 of each lane.
const uint32_t kFirstSumStart = 0xFF000000u;
const uint16_t kRoundedDownGreenBlue = kRoundedDownColor & 0xFFFF;
const uint32_t kPositiveRemainderBase = static_cast<uint32_t>(kLevelBase) + 1;
static_assert(((kFirstSumStart << 8) << 8) == 0 && (kFirstSumStart + 13 * 255) >> 24 == 0xFF,
              "the first sum's start byte leaves with the shifts and survives the sum");

// The steps of one group, for the registers P (pixels, then the quotient
// and the output words), A = P + 1 (first sum), M (middle sum), F (folded
// sum) and the group's byte offset. The tbl pair {P, A} must be two
// consecutive registers.
#define KESTRUNE_DOT_LOAD(p, a, m, f, offset) "ldr q" p ", [%[pixels], #" offset "]\n\t"
#define KESTRUNE_DOT_START(p, a, m, f, offset) "movi v" a ".4s, #0xff, lsl #24\n\t"
#define KESTRUNE_DOT_HIGH(p, a, m, f, offset) "udot v" a ".4s, v" p ".16b, %[digits].4b[0]\n\t"
#define KESTRUNE_DOT_SHIFT(p, a, m, f, offset) "shl v" m ".4s, v" a ".4s, #8\n\t"
#define KESTRUNE_DOT_MIDDLE(p, a, m, f, offset) "udot v" m ".4s, v" p ".16b, %[digits].4b[1]\n\t"
#define KESTRUNE_DOT_MATCH(p, a, m, f, offset) "cmeq v" f ".8h, v" p ".8h, %[greenBlue].8h\n\t"
#define KESTRUNE_DOT_FOLD(p, a, m, f, offset) "sli v" f ".4s, v" m ".4s, #8\n\t"
#define KESTRUNE_DOT_LOW(p, a, m, f, offset) "udot v" f ".4s, v" p ".16b, %[digits].4b[2]\n\t"
#define KESTRUNE_DOT_CLAMP(p, a, m, f, offset) "uqsub v" f ".4s, %[base].4s, v" f ".4s\n\t"
#define KESTRUNE_DOT_DIVIDE(p, a, m, f, offset) "sqdmulh v" p ".4s, v" f ".4s, %[digits].s[3]\n\t"
#define KESTRUNE_DOT_WORDS(p, a, m, f, offset) "tbl v" p ".16b, {v" p ".16b, v" a ".16b}, %[index].16b\n\t"

// One step for all six groups: P, A in v4-v15, M, F in v16-v27.
// clang-format off
#define KESTRUNE_DOT_GROUPS(step)     \
  step("4", "5", "16", "17", "0")     \
  step("6", "7", "18", "19", "16")    \
  step("8", "9", "20", "21", "32")    \
  step("10", "11", "22", "23", "48")  \
  step("12", "13", "24", "25", "64")  \
  step("14", "15", "26", "27", "80")
// clang-format on

// Byte indices of tbl over {quotients, first sums}: per word the level
// (byte 2 of the quotient lane) three times, then the first sum's top
// byte (16 + 3), 0xFF.
KESTRUNE_TARGET_DOTPROD uint8x16_t wordIndex() {
  const uint8_t bytes[16] = {2, 2, 2, 19, 6, 6, 6, 23, 10, 10, 10, 27, 14, 14, 14, 31};
  return vld1q_u8(bytes);
}

struct DotConstants {
  uint32x4_t digits;  // lanes 0-2: the digit bytes; lane 3: the multiplier
  uint16x8_t greenBlue;
  uint32x4_t base;
  uint8x16_t index;
};

KESTRUNE_TARGET_DOTPROD DotConstants dotConstants() {
  const uint32_t lanes[4] = {kDigitsHigh, kDigitsMiddle, kDigitsLow,
                             static_cast<uint32_t>(kQuotientMultiplier)};
  return DotConstants{vld1q_u32(lanes), vdupq_n_u16(kRoundedDownGreenBlue),
                      vdupq_n_u32(kPositiveRemainderBase), wordIndex()};
}

// acc + the dot products of each word's four bytes with byte lane `lane` of
// `digits`, by element as in the main loop. In assembly because no
// intrinsic is declared for a function with the target attribute on every
// clang the library is built with: clang 14 and 15 declare the dot-product
// intrinsics only for files built for such cores, clang 16 and later for
// such functions too.
template <int lane>
KESTRUNE_TARGET_DOTPROD inline uint32x4_t dotDigits(uint32x4_t acc, uint32x4_t color, uint32x4_t digits) {
  __asm__("udot %0.4s, %1.16b, %2.4b[%3]" : "+w"(acc) : "w"(color), "w"(digits), "n"(lane));
  return acc;
}

// Four gray words, the main loop's steps for one group.
KESTRUNE_TARGET_DOTPROD uint32x4_t grayFromDigits(uint32x4_t color, const DotConstants& k) {
  const uint32x4_t first = dotDigits<0>(vdupq_n_u32(kFirstSumStart), color, k.digits);
  const uint32x4_t middle = dotDigits<1>(vshlq_n_u32(first, 8), color, k.digits);
  const uint32x4_t match = vreinterpretq_u32_u16(vceqq_u16(vreinterpretq_u16_u32(color), k.greenBlue));
  const uint32x4_t folded = dotDigits<2>(vsliq_n_u32(match, middle, 8), color, k.digits);
  const int32x4_t quotient = vqdmulhq_laneq_s32(vreinterpretq_s32_u32(vqsubq_u32(k.base, folded)),
                                                vreinterpretq_s32_u32(k.digits), 3);
  const uint8x16x2_t table = {{vreinterpretq_u8_s32(quotient), vreinterpretq_u8_u32(first)}};
  return vreinterpretq_u32_u8(vqtbl2q_u8(table, k.index));
}

}  // namespace

KESTRUNE_TARGET_DOTPROD void effectRowNeonDot(uint32_t* pixels, size_t count) {
  const DotConstants k = dotConstants();
  size_t i = 0;
  if (count >= 24) {
    uint32_t* cursor = pixels;
    const uint32_t* const end = pixels + count / 24 * 24;
    __asm__ volatile("1:\n\t"                                  //
                     KESTRUNE_DOT_GROUPS(KESTRUNE_DOT_LOAD)    //
                     KESTRUNE_DOT_GROUPS(KESTRUNE_DOT_START)   //
                     KESTRUNE_DOT_GROUPS(KESTRUNE_DOT_HIGH)    //
                     KESTRUNE_DOT_GROUPS(KESTRUNE_DOT_SHIFT)   //
                     KESTRUNE_DOT_GROUPS(KESTRUNE_DOT_MIDDLE)  //
                     KESTRUNE_DOT_GROUPS(KESTRUNE_DOT_MATCH)   //
                     KESTRUNE_DOT_GROUPS(KESTRUNE_DOT_FOLD)    //
                     KESTRUNE_DOT_GROUPS(KESTRUNE_DOT_LOW)     //
                     KESTRUNE_DOT_GROUPS(KESTRUNE_DOT_CLAMP)   //
                     KESTRUNE_DOT_GROUPS(KESTRUNE_DOT_DIVIDE)  //
                     KESTRUNE_DOT_GROUPS(KESTRUNE_DOT_WORDS)   //
                     "stp q4, q6, [%[pixels]]\n\t"             //
                     "stp q8, q10, [%[pixels], #32]\n\t"       //
                     "stp q12, q14, [%[pixels], #64]\n\t"      //
                     "add %[pixels], %[pixels], #96\n\t"       //
                     "cmp %[pixels], %[end]\n\t"               //
                     "b.ne 1b"
                     : [pixels] "+r"(cursor)
                     : [end] "r"(end), [digits] "w"(k.digits), [greenBlue] "w"(k.greenBlue),
                       [base] "w"(k.base), [index] "w"(k.index)
                     : "cc", "memory", "v4", "v5", "v6", "v7", "v8", "v9", "v10", "v11", "v12", "v13", "v14",
                       "v15", "v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23", "v24", "v25", "v26",
                       "v27");
    i = count / 24 * 24;
  }
  for (; i + 4 <= count; i += 4) vst1q_u32(pixels + i, grayFromDigits(vld1q_u32(pixels + i), k));
  for (; i < count; ++i) pixels[i] = effectPixel(pixels[i]);
}

}  // namespace kestrune

#endif
