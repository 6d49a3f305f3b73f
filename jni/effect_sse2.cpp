// SPDX-License-Identifier: Apache-2.0
// SSE2 kernel, four pixels per vector: the baseline on x86-64.
#include "effect_row.h"

#if defined(__x86_64__) || defined(__i386__)

#include <emmintrin.h>

namespace kestrune {

// S = 2^14 H + L (effect_row.h), both halves from pmaddwd; the weights are
// negated to produce 255 * 10^6 - S.
__attribute__((target("sse2"))) static inline __m128i effectVectorSse2(__m128i color) {
  const __m128i blueRed = _mm_and_si128(color, _mm_set1_epi32(0x00FF00FF));  // words b, r
  const __m128i greenAlpha = _mm_srli_epi16(color, 8);                       // words g, a
  const __m128i lowBR = _mm_set1_epi32(negatedWordPair(kLowWeightB, kLowWeightR));
  const __m128i lowG = _mm_set1_epi32(negatedWordPair(kLowWeightG, 0));
  const __m128i highBR = _mm_set1_epi32(negatedWordPair(kHighWeightB, kHighWeightR));
  const __m128i highG = _mm_set1_epi32(negatedWordPair(kHighWeightG, 0));
  const __m128i negLow = _mm_add_epi32(_mm_madd_epi16(blueRed, lowBR), _mm_madd_epi16(greenAlpha, lowG));
  const __m128i negHigh = _mm_add_epi32(_mm_madd_epi16(blueRed, highBR), _mm_madd_epi16(greenAlpha, highG));
  const __m128i remainder =
      _mm_add_epi32(_mm_add_epi32(_mm_set1_epi32(kLevelBase), negLow), _mm_slli_epi32(negHigh, kSplitShift));
  // The one colour the double steps round down: one unit less of T >> 6.
  const __m128i roundedDown = _mm_cmpeq_epi32(remainder, _mm_set1_epi32(kRoundedDownRemainder));
  const __m128i units = _mm_add_epi32(_mm_srai_epi32(remainder, kLevelShift), roundedDown);
  // units >= -4, so truncation also clamps the negative ones to level 0.
  const __m128 quotient = _mm_mul_ps(_mm_cvtepi32_ps(units), _mm_set1_ps(1.0f / kLevelDivisor));
  const __m128i level = _mm_cvttps_epi32(quotient);
  const __m128i levelTwice = _mm_mullo_epi16(level, _mm_set1_epi32(0x0101));
  return _mm_or_si128(_mm_or_si128(levelTwice, _mm_slli_epi32(level, 16)),
                      _mm_set1_epi32(static_cast<int32_t>(0xFF000000u)));
}

__attribute__((target("sse2"))) void effectRowSse2(uint32_t* pixels, size_t count) {
  const size_t vectorEnd = count & ~static_cast<size_t>(3);
  for (size_t i = 0; i < vectorEnd; i += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(pixels + i);
    _mm_storeu_si128(at, effectVectorSse2(_mm_loadu_si128(at)));
  }
  for (size_t i = vectorEnd; i < count; ++i) pixels[i] = effectPixel(pixels[i]);
}

}  // namespace kestrune

#endif
