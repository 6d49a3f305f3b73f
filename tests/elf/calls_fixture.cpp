// SPDX-License-Identifier: Apache-2.0
// Rows that call other code, for the checks of check_no_calls.sh: a
// division per pixel (a library routine in Thumb-1) and a tail call.
extern "C" void rowDividing(unsigned* pixels, unsigned count) {
  for (unsigned i = 0; i < count; ++i) pixels[i] = pixels[i] / 1000000u;
}

extern "C" void rowElsewhere(unsigned* pixels, unsigned count);

extern "C" void rowTailCall(unsigned* pixels, unsigned count) { rowElsewhere(pixels, count); }
