// SPDX-License-Identifier: Apache-2.0
// Negative-gray transform: every pixel word becomes an opaque gray whose
// level is 255 minus the pixel's weighted luma (effect_pixel.h says how a
// word's fields are read, and holds the reference pixel). The interface
// the entry point uses: the plane function.
#ifndef KESTRUNE_EFFECT_H
#define KESTRUNE_EFFECT_H

#include <stddef.h>
#include <stdint.h>

namespace kestrune {

// Rewrites width x height pixel words in place, rows strideWords apart
// (strideWords >= width): only the first width words of each row are
// touched. One kernel, the widest this CPU runs, converts the whole image;
// packed rows (strideWords == width) and single rows go to it as one run.
void effectPixels(uint32_t* pixels, uint32_t width, uint32_t height, size_t strideWords);

// The same for rows exactly width words apart. Words beyond the first
// width x height are never touched.
inline void effectPixels(uint32_t* pixels, uint32_t width, uint32_t height) {
  effectPixels(pixels, width, height, width);
}

}  // namespace kestrune

#endif
