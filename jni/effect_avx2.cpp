// SPDX-License-Identifier: Apache-2.0
// AVX2 kernel, eight pixels per vector; the same steps as the SSSE3 one.
#include "effect_row.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

namespace kestrune {

// S = 2^14 H + L (effect_row.h): H from pmaddubsw on the pixel bytes, L
// from pmaddwd; the weights are negated to produce 255 * 10^6 - S.
__attribute__((target("avx2"))) static inline __m256i effectVectorAvx2(__m256i color) {
  const __m256i blueRed = _mm256_and_si256(color, _mm256_set1_epi32(0x00FF00FF));  // words b, r
  const __m256i greenAlpha = _mm256_srli_epi16(color, 8);                          // words g, a
  const __m256i lowBR = _mm256_set1_epi32(negatedWordPair(kLowWeightB, kLowWeightR));
  const __m256i lowG = _mm256_set1_epi32(negatedWordPair(kLowWeightG, 0));
  const __m256i highBytes =
      _mm256_set1_epi32(pixelBytes(kHighWeightB, kHighWeightG, kHighWeightR, 0));  // bytes b:6 g:35 r:18 a:0
  const __m256i highWords = _mm256_maddubs_epi16(color, highBytes);                // words 6b+35g, 18r
  const __m256i negHigh = _mm256_madd_epi16(highWords, _mm256_set1_epi16(-(1 << kSplitShift)));
  const __m256i negLow =
      _mm256_add_epi32(_mm256_madd_epi16(blueRed, lowBR), _mm256_madd_epi16(greenAlpha, lowG));
  const __m256i remainder =
      _mm256_add_epi32(_mm256_add_epi32(_mm256_set1_epi32(kLevelBase), negLow), negHigh);
  // The one colour the double steps round down: one unit less of T >> 6.
  const __m256i roundedDown = _mm256_cmpeq_epi32(remainder, _mm256_set1_epi32(kRoundedDownRemainder));
  const __m256i units = _mm256_add_epi32(_mm256_srai_epi32(remainder, kLevelShift), roundedDown);
  // units >= -4, so truncation also clamps the negative ones to level 0.
  const __m256 quotient = _mm256_mul_ps(_mm256_cvtepi32_ps(units), _mm256_set1_ps(1.0f / kLevelDivisor));
  const __m256i level = _mm256_cvttps_epi32(quotient);
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1,  //
                                          0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1);
  return _mm256_or_si256(_mm256_shuffle_epi8(level, spread),
                         _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)));
}

__attribute__((target("avx2"))) void effectRowAvx2(uint32_t* pixels, size_t count) {
  const size_t vectorEnd = count & ~static_cast<size_t>(7);
  for (size_t i = 0; i < vectorEnd; i += 8) {
    __m256i* at = reinterpret_cast<__m256i*>(pixels + i);
    _mm256_storeu_si256(at, effectVectorAvx2(_mm256_loadu_si256(at)));
  }
  for (size_t i = vectorEnd; i < count; ++i) pixels[i] = effectPixel(pixels[i]);
}

}  // namespace kestrune

#endif
