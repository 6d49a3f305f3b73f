// SPDX-License-Identifier: Apache-2.0
// AVX-VNNI kernel, eight pixels per vector: the dot-product steps of the
// AVX-512 VNNI kernel on 256-bit registers, with the VEX-encoded vpdpbusd
// of the x86 client cores that have no AVX-512 (Alder Lake and later).
#include "effect_row.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

// The kernel tests compile this file a second time with vpdpbusd replaced
// by an exact AVX2 form of it (tests/native/effect_avxvnni_emulated.cpp),
// so that these steps are checked on all colours on CPUs without AVX-VNNI.
#if !defined(KESTRUNE_AVXVNNI_EMULATED)
#define KESTRUNE_AVXVNNI_TARGET "avx2,fma,avxvnni"
#define KESTRUNE_AVXVNNI_ROW effectRowAvxVnni
#define KESTRUNE_AVXVNNI_DOT _mm256_dpbusd_avx_epi32
#endif

namespace kestrune {

// S from three byte dot products on the base-128 digits of the weights
// (effect_row.h), Horner-style, leaving 255 * 10^6 - S - 15808.
__attribute__((target(KESTRUNE_AVXVNNI_TARGET))) static inline __m256i effectVectorAvxVnni(__m256i color) {
  const __m256i digitHigh =
      _mm256_set1_epi32(negatedDigitBytes(kVnniDigitsB.high, kVnniDigitsG.high, kVnniDigitsR.high));
  const __m256i digitMiddle =
      _mm256_set1_epi32(negatedDigitBytes(kVnniDigitsB.middle, kVnniDigitsG.middle, kVnniDigitsR.middle));
  const __m256i digitLow =
      _mm256_set1_epi32(negatedDigitBytes(kVnniDigitsB.low, kVnniDigitsG.low, kVnniDigitsR.low));
  __m256i remainder = KESTRUNE_AVXVNNI_DOT(_mm256_set1_epi32(kVnniBaseHigh), color, digitHigh);
  remainder = KESTRUNE_AVXVNNI_DOT(_mm256_slli_epi32(remainder, 7), color, digitMiddle);
  remainder = KESTRUNE_AVXVNNI_DOT(_mm256_slli_epi32(remainder, 7), color, digitLow);
  // The one colour the double steps round down: one unit less of T >> 6.
  const __m256i roundedDown = _mm256_cmpeq_epi32(
      remainder, _mm256_set1_epi32(kRoundedDownRemainder - (kVnniBaseUnits << kLevelShift)));
  const __m256i units = _mm256_add_epi32(_mm256_srai_epi32(remainder, kLevelShift), roundedDown);
  // units + 247 >= -4, so truncation also clamps the negative ones to 0.
  const float reciprocal = 1.0f / kLevelDivisor;
  const __m256 quotient = _mm256_fmadd_ps(_mm256_cvtepi32_ps(units), _mm256_set1_ps(reciprocal),
                                          _mm256_set1_ps(kVnniBaseUnits * reciprocal));
  const __m256i level = _mm256_cvttps_epi32(quotient);
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1,  //
                                          0, 0, 0, -1, 4, 4, 4, -1, 8, 8, 8, -1, 12, 12, 12, -1);
  return _mm256_or_si256(_mm256_shuffle_epi8(level, spread),
                         _mm256_set1_epi32(static_cast<int32_t>(0xFF000000u)));
}

__attribute__((target(KESTRUNE_AVXVNNI_TARGET))) void KESTRUNE_AVXVNNI_ROW(uint32_t* pixels, size_t count) {
  const size_t vectorEnd = count & ~static_cast<size_t>(7);
  for (size_t i = 0; i < vectorEnd; i += 8) {
    __m256i* at = reinterpret_cast<__m256i*>(pixels + i);
    _mm256_storeu_si256(at, effectVectorAvxVnni(_mm256_loadu_si256(at)));
  }
  for (size_t i = vectorEnd; i < count; ++i) pixels[i] = effectPixel(pixels[i]);
}

}  // namespace kestrune

#endif
