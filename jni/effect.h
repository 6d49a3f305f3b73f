// SPDX-License-Identifier: Apache-2.0
// Negative-gray transform: every pixel word becomes an opaque gray whose
// level is 255 minus the pixel's weighted luma.
//
// A pixel word is a native 32-bit word; its fields are taken by bit
// position: bits 24-31 alpha (ignored), 16-23 r, 8-15 g, 0-7 b.
#ifndef KESTRUNE_EFFECT_H
#define KESTRUNE_EFFECT_H

#include <stddef.h>
#include <stdint.h>

// The negative gray of one pixel word: the level in all three colour
// fields, alpha 255.
uint32_t effectPixel(uint32_t color);

// Rewrites width x height pixel words in place, rows exactly width words
// apart. Words beyond the first width x height are never touched.
void effectPixels(uint32_t* pixels, uint32_t width, uint32_t height);

// As effectPixels, for rows strideWords apart (strideWords >= width): only
// the first width words of each row are touched.
void effectPixelsStrided(uint32_t* pixels, uint32_t width, uint32_t height, size_t strideWords);

#endif
