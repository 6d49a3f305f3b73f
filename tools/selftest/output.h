// SPDX-License-Identifier: Apache-2.0
// Text output to standard output without a C library: numbers formatted
// into small buffers, lines buffered and written whole.
#ifndef KESTRUNE_SELFTEST_OUTPUT_H
#define KESTRUNE_SELFTEST_OUTPUT_H

#include <stddef.h>
#include <stdint.h>

// Room for any number below, with its sign and NUL.
const size_t kNumberText = 32;

// Each writes the text and its NUL into `text` and returns the text.
const char* decimalText(char text[kNumberText], uint32_t value);
const char* signedText(char text[kNumberText], int32_t value);
// "0x" and at least `digits` hexadecimal digits (more when the value has
// them).
const char* hexText(char text[kNumberText], unsigned long value, int digits);
// Fixed point with `decimals` digits after the point, rounded; "-" for a
// value that is negative, not a number or too large to be a figure.
const char* fixedText(char text[kNumberText], double value, int decimals);

size_t textLength(const char* text);
bool textEquals(const char* a, const char* b);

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
