// SPDX-License-Identifier: Apache-2.0
// SSSE3 kernel, four pixels per vector: the baseline of Android's x86 ABI.
// pmaddubsw forms the high part of S straight from the pixel bytes and
// pshufb spreads the level into the three colour bytes.
#include "effect_row.h"

#if defined(__x86_64__) || defined(__i386__)

#include <tmmintrin.h>

namespace kestrune {

// S = 2^14 H + L (effect_row.h): H from pmaddubsw on the pixel bytes, L
// from pmaddwd; the weights are negated to produce 255 * 10^6 - S.
__attribute__((target("ssse3"))) static inline __m128i effectVectorSsse3(__m128i color) {
  const __m128i blueRed = _mm_and_si128(color, _mm_set1_epi32(0x00FF00FF));  // words b, r
  const __m128i greenAlpha = _mm_srli_epi16(color, 8);                       // words g, a
  const __m128i lowBR = _mm_set1_epi32(negatedWordPair(kLowWeightB, kLowWeightR));
  const __m128i lowG = _mm_set1_epi32(negatedWordPair(kLowWeightG, 0));
  const __m128i highBytes =
      _mm_set1_epi32(pixelBytes(kHighWeightB, kHighWeightG, kHighWeightR, 0));  // bytes b:6 g:35 r:18 a:0
  const __m128i highWords = _mm_maddubs_epi16(color, highBytes);                // words 6b+35g, 18r
  const __m128i negHigh = _mm_madd_epi16(highWords, _mm_set1_epi16(-(1 << kSplitShift)));
  const __m128i negLow = _mm_add_epi32(_mm_madd_epi16(blueRed, lowBR), _mm_madd_epi16(greenAlpha, lowG));
  const __m128i remainder = _mm_add_epi32(_mm_add_epi32(_mm_set1_epi32(kLevelBase), negLow), negHigh);
  // The one colour the double steps round down: one unit less of T >> 6.
  const __m128i roundedDown = _mm_cmpeq_epi32(remainder, _mm_set1_epi32(kRoundedDownRemainder));
  const __m128i units = _mm_add_epi32(_mm_srai_epi32(remainder, kLevelShift), roundedDown);
  // units >= -4, so truncation also clamps the negative ones to level 0.
  const __m128 quotient = _mm_mul_ps(_mm_cvtepi32_ps(units), _mm_set1_ps(1.0f / kLevelDivisor));
  const __m128i level = _mm_cvttps_epi32(quotient);
  const __m128i spread = _mm_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1);
  return _mm_or_si128(_mm_shuffle_epi8(level, spread), _mm_set1_epi32(static_cast<int32_t>(0xFF000000u)));
}

__attribute__((target("ssse3"))) void effectRowSsse3(uint32_t* pixels, size_t count) {
  const size_t vectorEnd = count & ~static_cast<size_t>(3);
  for (size_t i = 0; i < vectorEnd; i += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(pixels + i);
    _mm_storeu_si128(at, effectVectorSsse3(_mm_loadu_si128(at)));
  }
  for (size_t i = vectorEnd; i < count; ++i) pixels[i] = effectPixel(pixels[i]);
}

}  // namespace kestrune

#endif
