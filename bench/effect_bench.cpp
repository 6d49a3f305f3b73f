// SPDX-License-Identifier: Apache-2.0
// ns per pixel of every kernel, the dispatched effectPixels, the in-place
// bound (read and write every word once) and two library pipelines that
// produce a gray image, at 256x256, 1024x1024 and 4096x4096.
#include <benchmark/benchmark.h>
#include <libyuv/planar_functions.h>
#include <stdint.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "cpu_x86.h"
#include "effect.h"
#include "effect_row.h"

namespace {

std::vector<uint32_t> randomImage(size_t count) {
  std::vector<uint32_t> pixels(count);
  std::mt19937 random(1);
  for (uint32_t& word : pixels) word = static_cast<uint32_t>(random());
  return pixels;
}

void setPixelCounter(benchmark::State& state, size_t count) {
  state.counters["ns_per_px"] =
      benchmark::Counter(static_cast<double>(count) * 1e-9,
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The image stays the same size and in place across iterations; every
// kernel reads and writes each word once per pass, whatever the content.
template <typename Pass>
void runInPlace(benchmark::State& state, Pass pass) {
  const uint32_t side = static_cast<uint32_t>(state.range(0));
  std::vector<uint32_t> pixels = randomImage(static_cast<size_t>(side) * side);
  for (auto _ : state) {
    pass(pixels.data(), side);
    benchmark::ClobberMemory();
  }
  setPixelCounter(state, pixels.size());
}

void rowBench(benchmark::State& state, void (*row)(uint32_t*, size_t), bool runnable) {
  if (!runnable) {
    state.SkipWithError("not supported on this CPU");
    return;
  }
  runInPlace(state,
             [row](uint32_t* pixels, uint32_t side) { row(pixels, static_cast<size_t>(side) * side); });
}

// effectPixel called once per pixel from here: it lives in another
// translation unit, so it is neither inlined nor vectorised.
void effectPixelCalls(uint32_t* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) pixels[i] = effectPixel(pixels[i]);
}

// effectRowScalar is the same loop where the compiler sees effectPixel and
// may vectorise it (GCC does, with SSE2 doubles).
void BM_Scalar(benchmark::State& state) { rowBench(state, effectRowScalar, true); }
void BM_ScalarCalls(benchmark::State& state) { rowBench(state, effectPixelCalls, true); }
void BM_Integer(benchmark::State& state) { rowBench(state, effectRowInteger, true); }
#if defined(__x86_64__) || defined(__i386__)
void BM_Sse2(benchmark::State& state) { rowBench(state, effectRowSse2, cpuHasSse2()); }
void BM_Ssse3(benchmark::State& state) { rowBench(state, effectRowSsse3, cpuHasSsse3()); }
void BM_Avx2(benchmark::State& state) { rowBench(state, effectRowAvx2, cpuHasAvx2()); }
void BM_Avx512(benchmark::State& state) { rowBench(state, effectRowAvx512, cpuHasAvx512Bw()); }
void BM_Avx512Vnni(benchmark::State& state) { rowBench(state, effectRowAvx512Vnni, cpuHasAvx512Vnni()); }
#endif

void BM_EffectPixels(benchmark::State& state) {
  runInPlace(state, [](uint32_t* pixels, uint32_t side) { effectPixels(pixels, side, side); });
}

// Reads and writes every word once with the widest vectors the CPU has:
// the lowest time any in-place pass over the image can take.
__attribute__((noinline)) void invertInPlace(uint32_t* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) pixels[i] = ~pixels[i];
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((noinline, target("avx2"))) void invertInPlaceAvx2(uint32_t* pixels, size_t count) {
  const __m256i ones = _mm256_set1_epi32(-1);
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i* at = reinterpret_cast<__m256i*>(pixels + i);
    _mm256_storeu_si256(at, _mm256_xor_si256(_mm256_loadu_si256(at), ones));
  }
  invertInPlace(pixels + i, count - i);
}

__attribute__((noinline, target("avx512f"))) void invertInPlaceAvx512(uint32_t* pixels, size_t count) {
  const __m512i ones = _mm512_set1_epi32(-1);
  size_t i = 0;
  for (; i + 16 <= count; i += 16) {
    _mm512_storeu_si512(pixels + i, _mm512_xor_si512(_mm512_loadu_si512(pixels + i), ones));
  }
  invertInPlace(pixels + i, count - i);
}
#endif

void BM_InPlaceBound(benchmark::State& state) {
  void (*pass)(uint32_t*, size_t) = invertInPlace;
#if defined(__x86_64__) || defined(__i386__)
  if (cpuHasAvx512Bw()) {
    pass = invertInPlaceAvx512;
  } else if (cpuHasAvx2()) {
    pass = invertInPlaceAvx2;
  }
#endif
  runInPlace(state,
             [pass](uint32_t* pixels, uint32_t side) { pass(pixels, static_cast<size_t>(side) * side); });
}

// libyuv's in-place gray of ARGB (not negated, other weights): a
// reference for speed only.
void BM_LibyuvARGBGray(benchmark::State& state) {
  runInPlace(state, [](uint32_t* pixels, uint32_t side) {
    libyuv::ARGBGray(reinterpret_cast<uint8_t*>(pixels), static_cast<int>(side) * 4, 0, 0,
                     static_cast<int>(side), static_cast<int>(side));
  });
}

// OpenCV's pipeline for the same picture: to gray, negate, back to four
// channels, single-threaded.
void BM_OpenCvGrayNotBgra(benchmark::State& state) {
  cv::setNumThreads(1);
  const int side = static_cast<int>(state.range(0));
  std::vector<uint32_t> pixels = randomImage(static_cast<size_t>(side) * side);
  cv::Mat image(side, side, CV_8UC4, pixels.data());
  cv::Mat gray;
  for (auto _ : state) {
    cv::cvtColor(image, gray, cv::COLOR_BGRA2GRAY);
    cv::bitwise_not(gray, gray);
    cv::cvtColor(gray, image, cv::COLOR_GRAY2BGRA);
    benchmark::ClobberMemory();
  }
  setPixelCounter(state, pixels.size());
}

#define KESTRUNE_SIZES ->Arg(256)->Arg(1024)->Arg(4096)

BENCHMARK(BM_InPlaceBound) KESTRUNE_SIZES;
BENCHMARK(BM_ScalarCalls) KESTRUNE_SIZES;
BENCHMARK(BM_Scalar) KESTRUNE_SIZES;
BENCHMARK(BM_Integer) KESTRUNE_SIZES;
#if defined(__x86_64__) || defined(__i386__)
BENCHMARK(BM_Sse2) KESTRUNE_SIZES;
BENCHMARK(BM_Ssse3) KESTRUNE_SIZES;
BENCHMARK(BM_Avx2) KESTRUNE_SIZES;
BENCHMARK(BM_Avx512) KESTRUNE_SIZES;
BENCHMARK(BM_Avx512Vnni) KESTRUNE_SIZES;
#endif
BENCHMARK(BM_EffectPixels) KESTRUNE_SIZES;
BENCHMARK(BM_LibyuvARGBGray) KESTRUNE_SIZES;
BENCHMARK(BM_OpenCvGrayNotBgra) KESTRUNE_SIZES;

}  // namespace

BENCHMARK_MAIN();
