// SPDX-License-Identifier: Apache-2.0
// Row kernels behind effectPixels: each rewrites `count` contiguous pixel
// words with exactly effectPixel's result. The vector kernels process
// whole vectors and hand the remaining tail to effectPixel. This header is
// the layer above the reference pixel (effect_pixel.h) and below the
// kernel list (effect_kernels.h): the kernels' shared constants and the
// declarations of their rows.
//
// All of them compute the level from the exact integer
//   S = 298912 r + 586611 g + 114478 b     (< 2^28)
// as floor((255000000 - S) / 1000000), or 0 when negative. That matches
// the double-precision steps of effectPixel for every colour but one:
// 0xF05CBA has S = 147000000 exactly (no other colour does), where the
// double steps land just below 108 and give 107. Each kernel lowers that
// one colour by one.
#ifndef KESTRUNE_EFFECT_ROW_H
#define KESTRUNE_EFFECT_ROW_H

#include <stddef.h>
#include <stdint.h>

#include "effect_pixel.h"

namespace kestrune {

// Exact integer form of the transform, in millionths.
static const int32_t kLevelBase = 255000000;  // 255 * 10^6
static const int32_t kLevelUnit = 1000000;
static const int32_t kWeightRMicro = 298912;
static const int32_t kWeightGMicro = 586611;
static const int32_t kWeightBMicro = 114478;
// 255 * 10^6 - S for the one colour whose double level is one below the
// exact quotient.
static const int32_t kRoundedDownRemainder = 108000000;
static const uint32_t kRoundedDownColor = 0xF05CBA;

// The split of S that the x86 kernels form with pmaddwd and pmaddubsw:
// S = 2^14 H + L, so every weight fits a signed 16-bit lane and every
// high weight a signed byte.
static const int kSplitShift = 14;
static const int32_t kHighWeightR = 18;
static const int32_t kHighWeightG = 35;
static const int32_t kHighWeightB = 6;
static const int32_t kLowWeightR = 4000;
static const int32_t kLowWeightG = 13171;
static const int32_t kLowWeightB = 16174;
static_assert((kHighWeightR << kSplitShift) + kLowWeightR == kWeightRMicro, "split of the r weight");
static_assert((kHighWeightG << kSplitShift) + kLowWeightG == kWeightGMicro, "split of the g weight");
static_assert((kHighWeightB << kSplitShift) + kLowWeightB == kWeightBMicro, "split of the b weight");

// A 32-bit lane of two negated 16-bit multipliers, low half first: pmaddwd
// with it gives -(low x0 + high x1), building 255 * 10^6 - S directly.
static constexpr int32_t negatedWordPair(int32_t low, int32_t high) {
  return static_cast<int32_t>((static_cast<uint32_t>(-high) << 16) | (static_cast<uint32_t>(-low) & 0xFFFFu));
}

// A 32-bit lane of byte multipliers for the pixel bytes b, g, r, a.
static constexpr int32_t pixelBytes(int32_t b, int32_t g, int32_t r, int32_t a) {
  return static_cast<int32_t>((static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(r) << 16) |
                              (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b));
}

// Division by 10^6 in two exact stages (x86): (T >> 6) < 2^22 fits a float
// exactly, and floor((T >> 6) / 15625) == floor(T / 10^6).
static const int kLevelShift = 6;
static const int32_t kLevelDivisor = 15625;

// The AVX-512 VNNI kernel builds S from three byte dot products (vpdpbusd:
// unsigned pixel bytes times signed digit bytes), one per base-128 digit
// of the weights:
//   298912 = 18 * 16384 + 31 * 128 + 32
//   586611 = 36 * 16384 - 25 * 128 - 13
//   114478 =  7 * 16384 -  2 * 128 + 46
// accumulated Horner-style with the digits negated, starting from 15563,
// which leaves T' = 255 * 10^6 - S - 15808 (15808 = 247 * 64). The 247 units
// come back inside the fused multiply-add of the division; that
// fmaf(u, 1/15625.f, 247 * (1/15625.f)) truncates to floor((u + 247) / 15625)
// for every u the kernel meets is checked by the exhaustive colour test.
struct VnniDigits {
  int32_t high;
  int32_t middle;
  int32_t low;
};
constexpr VnniDigits kVnniDigitsR = {18, 31, 32};
constexpr VnniDigits kVnniDigitsG = {36, -25, -13};
constexpr VnniDigits kVnniDigitsB = {7, -2, 46};
constexpr int32_t vnniWeight(VnniDigits digits) {
  return digits.high * 16384 + digits.middle * 128 + digits.low;
}
static_assert(vnniWeight(kVnniDigitsR) == kWeightRMicro && vnniWeight(kVnniDigitsG) == kWeightGMicro &&
                  vnniWeight(kVnniDigitsB) == kWeightBMicro,
              "base-128 digits of the weights");

// A 32-bit lane of the negated digits as signed bytes b, g, r (alpha 0).
constexpr int32_t negatedDigitBytes(int32_t b, int32_t g, int32_t r) {
  return static_cast<int32_t>((static_cast<uint32_t>(-r) & 0xFFu) << 16 |
                              (static_cast<uint32_t>(-g) & 0xFFu) << 8 | (static_cast<uint32_t>(-b) & 0xFFu));
}
constexpr bool isSignedByte(int32_t digit) { return digit >= -128 && digit <= 127; }
constexpr bool digitsAreSignedBytes(VnniDigits digits) {
  return isSignedByte(-digits.high) && isSignedByte(-digits.middle) && isSignedByte(-digits.low);
}
static_assert(digitsAreSignedBytes(kVnniDigitsR) && digitsAreSignedBytes(kVnniDigitsG) &&
                  digitsAreSignedBytes(kVnniDigitsB),
              "every negated digit is a signed byte");

static const int32_t kVnniBaseHigh = 15563;  // 255 * 10^6 = 15563 * 16384 + 15808
static const int32_t kVnniBaseUnits = 247;   // 15808 >> 6
static_assert(kVnniBaseHigh * 16384 + (kVnniBaseUnits << kLevelShift) == kLevelBase,
              "the start of the sum and the units left for the division");

// The AVX-VNNI kernel takes base-256 digits instead, so that the steps
// between its dot products are byte shuffles (one byte up in each lane),
// which Intel's client cores run on a port the dot products, shifts and
// conversions leave free:
//   298912 = 5 * 65536 - 112 * 256 - 96
//   586611 = 9 * 65536 -  13 * 256 + 115
//   114478 = 2 * 65536 -  65 * 256 + 46
// starting from 3890, which leaves 255 * 10^6 - S - 64960 (64960 = 1015 * 64).
constexpr int32_t byteDigitsWeight(VnniDigits digits) {
  return digits.high * 65536 + digits.middle * 256 + digits.low;
}
constexpr VnniDigits kByteDigitsR = {5, -112, -96};
constexpr VnniDigits kByteDigitsG = {9, -13, 115};
constexpr VnniDigits kByteDigitsB = {2, -65, 46};
static_assert(byteDigitsWeight(kByteDigitsR) == kWeightRMicro &&
                  byteDigitsWeight(kByteDigitsG) == kWeightGMicro &&
                  byteDigitsWeight(kByteDigitsB) == kWeightBMicro,
              "base-256 digits of the weights");
static_assert(digitsAreSignedBytes(kByteDigitsR) && digitsAreSignedBytes(kByteDigitsG) &&
                  digitsAreSignedBytes(kByteDigitsB),
              "every negated base-256 digit is a signed byte");
static const int32_t kByteDigitsBaseHigh = 3890;   // 255 * 10^6 = 3890 * 65536 + 64960
static const int32_t kByteDigitsBaseUnits = 1015;  // 64960 >> 6
static_assert(kByteDigitsBaseHigh * 65536 + (kByteDigitsBaseUnits << kLevelShift) == kLevelBase,
              "the start of the base-256 sum and the units left for the division");

// Division by a multiply-high (the plain NEON kernel, the integer row;
// the dot-product kernel has a variant of its own), on S' = S + 1 for the
// rounded-down colour and S' = S otherwise:
//   level = max(0, 255 + floor(-S' * kQuotientMultiplier / 2^47))
// kQuotientMultiplier = floor(2^47 / 10^6) is 10^6 / 2^47 times (1 - d)
// with d < 2.6e-9, which moves -S' / 10^6 towards zero by less than
// 2^28 * d < 0.7 units of S' / 10^6. So the floor is -ceil(S' / 10^6),
// also when S' is a multiple of 10^6, and 255 - ceil(S' / 10^6) is
// floor((255 * 10^6 - S') / 10^6). Only white (S' > 255 * 10^6) needs the
// clamp. On 32-bit lanes sqdmulh gives floor(2ab / 2^32) = floor(ab / 2^31),
// whose high half is the floor of / 2^47.
static const int32_t kQuotientMultiplier = 140737488;
static const int kQuotientShift = 47;
static_assert(static_cast<int64_t>(kQuotientMultiplier) * kLevelUnit <= (int64_t{1} << kQuotientShift) &&
                  static_cast<int64_t>(kQuotientMultiplier + 1) * kLevelUnit > (int64_t{1} << kQuotientShift),
              "floor(2^47 / 10^6)");

// -S from the word w without alpha, with 32-bit multiplies of three
// shifted copies (mod 2^32): -S = k0 w + k1 (w >> 8) + k2 (w >> 16).
static const uint32_t kShiftedWeight0 = 0u - static_cast<uint32_t>(kWeightBMicro);
static const uint32_t kShiftedWeight1 = 256u * kWeightBMicro - kWeightGMicro;
static const uint32_t kShiftedWeight2 = 256u * kWeightGMicro - kWeightRMicro;
static_assert(0u - kShiftedWeight0 == static_cast<uint32_t>(kWeightBMicro), "b: k0");
static_assert(0u - (256u * kShiftedWeight0 + kShiftedWeight1) == static_cast<uint32_t>(kWeightGMicro),
              "g: 256 k0 + k1");
static_assert(0u - (65536u * kShiftedWeight0 + 256u * kShiftedWeight1 + kShiftedWeight2) ==
                  static_cast<uint32_t>(kWeightRMicro),
              "r: 65536 k0 + 256 k1 + k2");

// The rows, each in its own file (effectRowScalar: effect_pixel.h).
void effectRowInteger(uint32_t* pixels, size_t count);

#if defined(__x86_64__) || defined(__i386__)
void effectRowSse2(uint32_t* pixels, size_t count);
void effectRowSsse3(uint32_t* pixels, size_t count);
void effectRowAvx2(uint32_t* pixels, size_t count);
void effectRowAvxVnni(uint32_t* pixels, size_t count);  // AVX2, FMA and AVX-VNNI
void effectRowAvx512(uint32_t* pixels, size_t count);
void effectRowAvx512Vnni(uint32_t* pixels, size_t count);
#endif

#if defined(__ARM_NEON)
void effectRowNeon(uint32_t* pixels, size_t count);
#endif
#if defined(__aarch64__)
void effectRowNeonDot(uint32_t* pixels, size_t count);  // needs CpuArmFeatures::dotProduct
#endif

}  // namespace kestrune

#endif
