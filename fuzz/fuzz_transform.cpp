// SPDX-License-Identifier: Apache-2.0
// Runs the transform over rasters of any size placed at any word alignment:
// either a chosen word offset (0..63) into a page with canary words around
// the raster, or ending exactly at an inaccessible page. Each pass must
// turn every word into effectPixel of what it held and touch nothing else,
// as the check core's comparison (harness/) judges it.
//
// Input layout: placement byte (bit 7: end at the guard page; bits 0-5:
// word offset into the page), raster size (16 bits: 0x4C47 up to 64 Ki
// words, 0x4D31 up to 4 Ki words, else up to 256), width (16 bits), height (8 bits), pixel bytes.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "check_core.h"
#include "effect.h"
#include "effect_kernels.h"
#include "effect_pixel.h"
#include "fuzz_input.h"
#include "guarded_memory.h"
#include "row_kernels.h"

using namespace kestrune;
using namespace kestrune::checks;

namespace {

// Largest raster, in words.
const size_t kMaxWords = 1u << 16;

// Large rasters only for two 16-bit values that the fuzzer cannot learn
// (the decoding is untraced), so they come up in inputs derived from the
// seeds that carry them rather than in most runs.
const uint32_t kLargeRaster = 0x4C47;
const uint32_t kMediumRaster = 0x4D31;
FUZZ_UNTRACED size_t readWordLimit(FuzzInput* in) {
  switch (readHalf(in)) {
    case kLargeRaster:
      return kMaxWords;
    case kMediumRaster:
      return 1u << 12;
    default:
      return 1u << 8;
  }
}

const uint32_t kCanary = 0xC3A55A3Cu;

// Filled once, from one read of the CPU's features: every kernel of the
// list that this CPU runs.
std::vector<checks::CheckKernel> availableKernels;

GuardedRegion region;
std::vector<uint32_t> original(kMaxWords);

FUZZ_UNTRACED void fillCanaries(uint32_t* from, uint32_t* to) {
  for (uint32_t* word = from; word < to; ++word) {
    *word = kCanary;
  }
}

// The words from the raster's first page to the guard page, as they were
// before a pass: canaries around the original pixels.
std::vector<uint32_t> window;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The region adds a page of its own: room for the gap after the raster.
  reserveGuardedRegion(&region, kMaxWords * 4);
  window.resize(static_cast<size_t>(region.end - region.base) / 4);
  const std::vector<checks::CheckKernel> kernels = rowKernels(kernelCpuFeatures());
  for (const checks::CheckKernel& kernel : kernels) {
    if (kernel.runnable) availableKernels.push_back(kernel);
  }
  // So that a run says which kernels it checked on this CPU.
  printKernelReport(kernels);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in = {data, size, 0};
  const uint8_t placement = readByte(&in);
  const size_t limit = readWordLimit(&in);
  const uint32_t width = readHalf(&in) % static_cast<uint32_t>(limit + 1);
  uint32_t height = readByte(&in);
  if (static_cast<size_t>(width) * height > limit) {
    height = static_cast<uint32_t>(limit / width);
  }
  const size_t count = static_cast<size_t>(width) * height;
  const size_t bytes = count * 4;

  const bool endsAtGuard = (placement & 0x80) != 0;
  const size_t page = region.pageSize;
  const size_t offsetBytes = 4u * (placement & 0x3F);
  // Chosen so that the raster starts offsetBytes into a page.
  const size_t gapAfter = endsAtGuard ? 0 : (page - (bytes + offsetBytes) % page) % page;
  uint32_t* pixels = reinterpret_cast<uint32_t*>(placeGuarded(&region, bytes, gapAfter));
  uint32_t* firstPage =
      reinterpret_cast<uint32_t*>(reinterpret_cast<uintptr_t>(pixels) & ~static_cast<uintptr_t>(page - 1));
  uint32_t* guard = reinterpret_cast<uint32_t*>(region.end);
  fillFromInput(&in, reinterpret_cast<uint8_t*>(original.data()), bytes);
  const size_t first = static_cast<size_t>(pixels - firstPage);
  const size_t words = static_cast<size_t>(guard - firstPage);
  fillCanaries(window.data(), window.data() + words);
  if (bytes > 0) {
    memcpy(window.data() + first, original.data(), bytes);
  }

  // kernel null: effectPixels over width x height; otherwise the kernel over
  // all count words.
  const auto runPass = [&](const char* pass, const checks::CheckKernel* kernel) {
    fillCanaries(firstPage, pixels);
    if (bytes > 0) {
      memcpy(pixels, original.data(), bytes);
    }
    fillCanaries(pixels + count, guard);
    if (kernel == nullptr) {
      effectPixels(pixels, width, height);
    } else {
      kernel->row(pixels, count);
    }
    // Both write the raster's words, packed, as one stretch.
    Message message;
    clearMessage(&message);
    FUZZ_CHECK(
        compareRaster(window.data(), firstPage, words,
                      Raster{first, static_cast<uint32_t>(count), count > 0 ? 1u : 0u, count}, &message),
        "%s over %u x %u words at word %zu of a %zu-word window: %s", pass, width, height, first, words,
        message.text);
  };

  runPass("effectPixels", nullptr);
  for (const checks::CheckKernel& kernel : availableKernels) {
    runPass(kernel.name, &kernel);
  }
  return 0;
}
