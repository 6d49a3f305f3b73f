// SPDX-License-Identifier: Apache-2.0
// Text output to standard output without a C library: lines buffered and
// written whole, numbers formatted by number_text.h.
#ifndef KESTRUNE_SELFTEST_OUTPUT_H
#define KESTRUNE_SELFTEST_OUTPUT_H

#include <stddef.h>
#include <stdint.h>

#include "number_text.h"

void out(const char* text);
void outChar(char c);
void outDecimal(uint32_t value);
void outSigned(int32_t value);
void outHex(unsigned long value, int digits);
void outFixed(double value, int decimals);
// The text in a column of `width` characters, on its left or right side.
void outLeft(const char* text, size_t width);
void outRight(const char* text, size_t width);
// Writes what is buffered (also done at the end of every line).
void outFlush();

#endif
