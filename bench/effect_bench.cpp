// SPDX-License-Identifier: Apache-2.0
// ns per pixel of every kernel of the kernel list, the dispatched
// effectPixels, the in-place bound (read and write every word once) and two
// library pipelines that produce a gray image, at 256x256, 1024x1024 and
// 4096x4096; and what one call costs: the question to the CPU, and
// effectPixels and the entry point (over the recording platform)
// from 1x1 to 4096x4096.
#include <benchmark/benchmark.h>
#include <libyuv/planar_functions.h>
#include <stdint.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <string>
#include <vector>

#include "effect.h"
#include "effect_kernels.h"
#include "effect_pixel.h"
#include "entry_point.h"
#include "recording_platform.h"
#include "row_kernels.h"

using namespace kestrune;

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

// effectRowScalar (the kernel "Scalar") is the same loop where the compiler
// sees effectPixel and may vectorise it (GCC does, with SSE2 doubles).
void BM_ScalarCalls(benchmark::State& state) { rowBench(state, effectPixelCalls, true); }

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
  const CpuX86Features cpu = cpuX86Features();
  if (cpu.avx512bw) {
    pass = invertInPlaceAvx512;
  } else if (cpu.avx2) {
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

// The whole native call on a packed RGBA_8888 bitmap, as the JVM makes it,
// over the recording platform: the platform calls, the choice of kernel and
// the kernel.
void BM_EntryPoint(benchmark::State& state) {
  const uint32_t side = static_cast<uint32_t>(state.range(0));
  std::vector<uint32_t> pixels = randomImage(static_cast<size_t>(side) * side);
  RecordingBitmap bitmap = recordingBitmap(pixels.data(), side, side, side);
  int receiver = 0;
  const EffectNativeFunction entry = effectNativeEntry();
  for (auto _ : state) {
    bitmap.callCount = 0;
    entry(nullptr, reinterpret_cast<jobject>(&receiver), asJobject(&bitmap));
    benchmark::ClobberMemory();
  }
  setPixelCounter(state, pixels.size());
}

// What asking the CPU costs, once per call of images that are large enough:
// cpuid (which a hypervisor may trap) and xgetbv on x86, getauxval on arm64.
void BM_AskTheCpu(benchmark::State& state) {
  for (auto _ : state) {
    KernelCpuFeatures features = kernelCpuFeatures();
    benchmark::DoNotOptimize(features);
  }
}

void withSizes(benchmark::internal::Benchmark* benchmark) { benchmark->Arg(256)->Arg(1024)->Arg(4096); }

// Small images too, where what a call costs besides the pixels shows.
void withCallSizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->Arg(1)->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096);
}

#if defined(__x86_64__) || defined(__i386__)
// The kernel each class of x86 CPU gets: the registers such a CPU reports
// (as the decode tests' profiles) through the library's own decoding and
// choice, not this machine's CPU. format_table.py prints them beside the
// figures measured here, and the x86 model's where this CPU cannot run the
// kernel.
struct CpuClass {
  const char* name;
  CpuX86Registers registers;  // as in cpu_x86.h
};
const uint32_t kClassLeaf1Ecx = kCpuid1Ssse3 | kCpuid1Fma | kCpuid1OsAvx;
const uint32_t kClassAvx512Ebx = kCpuid7Avx2 | kCpuid7Avx512F | kCpuid7Avx512Bw;
const CpuClass kCpuClasses[] = {
    {"AVX-512 VNNI (Ice Lake and later servers, Zen 4 and 5)",
     {0x1B, kClassLeaf1Ecx, kCpuid1EdxSse2, kStateAvx512, kClassAvx512Ebx, kCpuid7EcxAvx512Vnni, 0, 0}},
    {"AVX-VNNI only (Alder Lake and later clients)",
     {0x20, kClassLeaf1Ecx, kCpuid1EdxSse2, kStateSseAvx, kCpuid7Avx2, 0, 1, kCpuid7Subleaf1EaxAvxVnni}},
    {"AVX2 only (Haswell to Comet Lake, Zen 1 to 3)",
     {0xD, kClassLeaf1Ecx, kCpuid1EdxSse2, kStateSseAvx, kCpuid7Avx2, 0, 0, 0}},
    {"SSSE3 only (Atom, the Android x86 floor)", {0xB, kCpuid1Ssse3, kCpuid1EdxSse2, 0, 0, 0, 0, 0}},
};

void addCpuClasses() {
  for (const CpuClass& cpuClass : kCpuClasses) {
    benchmark::AddCustomContext(std::string("cpu class: ") + cpuClass.name,
                                effectKernelName(effectKernelFor(cpuX86Decode(cpuClass.registers))));
  }
}
#else
void addCpuClasses() {}
#endif

// In the order of the README's table: the bound, the kernels from the
// narrowest (the list's last) to the widest, the dispatched call, the
// other libraries.
void registerBenchmarks() {
  withSizes(benchmark::RegisterBenchmark("BM_InPlaceBound", BM_InPlaceBound));
  withSizes(benchmark::RegisterBenchmark("BM_ScalarCalls", BM_ScalarCalls));
  const std::vector<checks::CheckKernel> kernels = rowKernels(kernelCpuFeatures());
  for (auto kernel = kernels.rbegin(); kernel != kernels.rend(); ++kernel) {
    const std::string name = std::string("BM_") + kernel->name;
    withSizes(benchmark::RegisterBenchmark(name.c_str(), rowBench, kernel->row, kernel->runnable));
  }
  withCallSizes(benchmark::RegisterBenchmark("BM_EffectPixels", BM_EffectPixels));
  withCallSizes(benchmark::RegisterBenchmark("BM_EntryPoint", BM_EntryPoint));
  withSizes(benchmark::RegisterBenchmark("BM_LibyuvARGBGray", BM_LibyuvARGBGray));
  withSizes(benchmark::RegisterBenchmark("BM_OpenCvGrayNotBgra", BM_OpenCvGrayNotBgra));
  benchmark::RegisterBenchmark("BM_AskTheCpu", BM_AskTheCpu);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  registerBenchmarks();
  addCpuClasses();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
