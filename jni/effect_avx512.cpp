// SPDX-License-Identifier: Apache-2.0
// AVX-512 kernels, sixteen pixels per vector: F + BW with the steps of the
// AVX2 kernel, and F + BW + VNNI with S from byte dot products. Both fix
// the rounded-down colour under a mask and spread the level with a masked
// byte shuffle.
#include "effect_row.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace kestrune {

// GCC 12 warns about the undefined pass-through lanes of the unmasked forms
// of some conversions and shifts; the zero-masked forms over all lanes are
// the same instructions.
static const __mmask16 kAll = 0xFFFF;

// The level byte into the three colour bytes, alpha bytes from the fill.
__attribute__((target("avx512f,avx512bw"))) static inline __m512i spreadLevel(__m512i level) {
  const __m512i spread = _mm512_set4_epi32(0x0C0C0C, 0x080808, 0x040404, 0x000000);
  const __mmask64 colourBytes = 0x7777777777777777ull;
  return _mm512_mask_shuffle_epi8(_mm512_set1_epi32(-1), colourBytes, level, spread);
}

// S = 2^14 H + L (effect_row.h): H from pmaddubsw on the pixel bytes, L
// from pmaddwd; the weights are negated to produce 255 * 10^6 - S.
__attribute__((target("avx512f,avx512bw"))) static inline __m512i effectVectorAvx512(__m512i color) {
  const __m512i blueRed = _mm512_and_si512(color, _mm512_set1_epi32(0x00FF00FF));  // words b, r
  const __m512i greenAlpha = _mm512_srli_epi16(color, 8);                          // words g, a
  const __m512i lowBR = _mm512_set1_epi32(negatedWordPair(kLowWeightB, kLowWeightR));
  const __m512i lowG = _mm512_set1_epi32(negatedWordPair(kLowWeightG, 0));
  const __m512i highBytes =
      _mm512_set1_epi32(pixelBytes(kHighWeightB, kHighWeightG, kHighWeightR, 0));  // bytes b:6 g:35 r:18 a:0
  const __m512i highWords = _mm512_maddubs_epi16(color, highBytes);                // words 6b+35g, 18r
  const __m512i negHigh = _mm512_madd_epi16(highWords, _mm512_set1_epi16(-(1 << kSplitShift)));
  const __m512i negLow =
      _mm512_add_epi32(_mm512_madd_epi16(blueRed, lowBR), _mm512_madd_epi16(greenAlpha, lowG));
  const __m512i remainder =
      _mm512_add_epi32(_mm512_add_epi32(_mm512_set1_epi32(kLevelBase), negLow), negHigh);
  // The one colour the double steps round down: one unit less of T >> 6.
  const __mmask16 roundedDown = _mm512_cmpeq_epi32_mask(remainder, _mm512_set1_epi32(kRoundedDownRemainder));
  const __m512i shifted = _mm512_maskz_srai_epi32(kAll, remainder, kLevelShift);
  const __m512i units = _mm512_mask_sub_epi32(shifted, roundedDown, shifted, _mm512_set1_epi32(1));
  // units >= -4, so truncation also clamps the negative ones to level 0.
  const __m512 quotient =
      _mm512_mul_ps(_mm512_maskz_cvtepi32_ps(kAll, units), _mm512_set1_ps(1.0f / kLevelDivisor));
  const __m512i level = _mm512_maskz_cvttps_epi32(kAll, quotient);
  return spreadLevel(level);
}

__attribute__((target("avx512f,avx512bw"))) void effectRowAvx512(uint32_t* pixels, size_t count) {
  const size_t vectorEnd = count & ~static_cast<size_t>(15);
  for (size_t i = 0; i < vectorEnd; i += 16) {
    _mm512_storeu_si512(pixels + i, effectVectorAvx512(_mm512_loadu_si512(pixels + i)));
  }
  for (size_t i = vectorEnd; i < count; ++i) pixels[i] = effectPixel(pixels[i]);
}

// With VNNI, S comes from three byte dot products (vpdpbusd) over the
// pixel bytes, one per base-128 digit of the weights (effect_row.h).
__attribute__((target("avx512f,avx512bw,avx512vnni"))) static inline __m512i effectVectorAvx512Vnni(
    __m512i color) {
  const __m512i digitHigh =
      _mm512_set1_epi32(negatedDigitBytes(kVnniDigitsB.high, kVnniDigitsG.high, kVnniDigitsR.high));
  const __m512i digitMiddle =
      _mm512_set1_epi32(negatedDigitBytes(kVnniDigitsB.middle, kVnniDigitsG.middle, kVnniDigitsR.middle));
  const __m512i digitLow =
      _mm512_set1_epi32(negatedDigitBytes(kVnniDigitsB.low, kVnniDigitsG.low, kVnniDigitsR.low));
  __m512i remainder = _mm512_dpbusd_epi32(_mm512_set1_epi32(kVnniBaseHigh), color, digitHigh);
  remainder = _mm512_dpbusd_epi32(_mm512_maskz_slli_epi32(kAll, remainder, 7), color, digitMiddle);
  remainder = _mm512_dpbusd_epi32(_mm512_maskz_slli_epi32(kAll, remainder, 7), color, digitLow);
  // The one colour the double steps round down: one unit less of T >> 6.
  const __mmask16 roundedDown = _mm512_cmpeq_epi32_mask(
      remainder, _mm512_set1_epi32(kRoundedDownRemainder - (kVnniBaseUnits << kLevelShift)));
  const __m512i shifted = _mm512_maskz_srai_epi32(kAll, remainder, kLevelShift);
  const __m512i units = _mm512_mask_sub_epi32(shifted, roundedDown, shifted, _mm512_set1_epi32(1));
  // units + 247 >= -4, so truncation also clamps the negative ones to 0.
  const float reciprocal = 1.0f / kLevelDivisor;
  const __m512 quotient = _mm512_fmadd_ps(_mm512_maskz_cvtepi32_ps(kAll, units), _mm512_set1_ps(reciprocal),
                                          _mm512_set1_ps(kVnniBaseUnits * reciprocal));
  return spreadLevel(_mm512_maskz_cvttps_epi32(kAll, quotient));
}

__attribute__((target("avx512f,avx512bw,avx512vnni"))) void effectRowAvx512Vnni(uint32_t* pixels,
                                                                                size_t count) {
  const size_t vectorEnd = count & ~static_cast<size_t>(15);
  for (size_t i = 0; i < vectorEnd; i += 16) {
    _mm512_storeu_si512(pixels + i, effectVectorAvx512Vnni(_mm512_loadu_si512(pixels + i)));
  }
  for (size_t i = vectorEnd; i < count; ++i) pixels[i] = effectPixel(pixels[i]);
}

}  // namespace kestrune

#endif
