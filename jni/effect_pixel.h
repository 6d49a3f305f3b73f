// SPDX-License-Identifier: Apache-2.0
// The reference transform: the negative gray of one pixel word in the
// double-precision steps that define the effect, and the scalar row built
// from it. The bottom layer of the library: every kernel hands its tail
// to effectPixel, and every test compares with it.
//
// A pixel word is a native 32-bit word; its fields are taken by bit
// position: bits 24-31 alpha (ignored), 16-23 r, 8-15 g, 0-7 b.
#ifndef KESTRUNE_EFFECT_PIXEL_H
#define KESTRUNE_EFFECT_PIXEL_H

#include <stddef.h>
#include <stdint.h>

namespace kestrune {

// The negative gray of one pixel word: the level in all three colour
// fields, alpha 255.
uint32_t effectPixel(uint32_t color);

// effectPixel over `count` contiguous words, in place: the kernel of
// builds without a faster one.
void effectRowScalar(uint32_t* pixels, size_t count);

}  // namespace kestrune

#endif
