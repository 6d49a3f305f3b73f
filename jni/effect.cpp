// SPDX-License-Identifier: Apache-2.0
// The plane function: one kernel choice per image, from one read of the
// CPU's features, and the image handed to that kernel row by row or, when
// the rows are packed, as one run. The top layer of the transform: it
// calls the kernels, which call only the reference pixel below them.
#include "effect.h"

#include <stddef.h>
#include <stdint.h>

#include "effect_kernels.h"

namespace kestrune {

static void runEffectKernel(EffectKernel kernel, uint32_t* pixels, size_t count) {
  effectKernelDispatch(kernel, [pixels, count](EffectRowFunction row) { row(pixels, count); });
}

void effectPixels(uint32_t* pixels, uint32_t width, uint32_t height, size_t strideWords) {
  // No pixels, maybe no address: not even a row's address is formed.
  if (width == 0 || height == 0) return;
  // The choice is made afresh on every call, so the library keeps no
  // dispatch state; a small image is not worth the question.
  const size_t count = static_cast<size_t>(width) * height;
  const EffectKernel kernel = effectKernelForImage(width, height, kernelTargetFeatures(), kernelCpuFeatures);
  if (strideWords == width || height == 1) {
    // The rows join into one run; size_t keeps width * height from
    // wrapping on 64-bit hosts.
    runEffectKernel(kernel, pixels, count);
    return;
  }
  // Padded rows: each converted where it lies, the padding left alone.
  for (uint32_t y = 0; y < height; ++y) {
    runEffectKernel(kernel, pixels + static_cast<size_t>(y) * strideWords, width);
  }
}

}  // namespace kestrune
