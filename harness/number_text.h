// SPDX-License-Identifier: Apache-2.0
// Numbers as text without a C library, for the check core's messages, the
// recording platform's log lines and the self-test's output: each writes
// the text and its NUL into `text` and returns the text.
#ifndef KESTRUNE_HARNESS_NUMBER_TEXT_H
#define KESTRUNE_HARNESS_NUMBER_TEXT_H

#include <stddef.h>
#include <stdint.h>

// Room for any number below, with its sign and NUL.
const size_t kNumberText = 32;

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
// At most size - 1 characters of `from` and a NUL into `to`.
void copyText(char* to, size_t size, const char* from);

#endif
