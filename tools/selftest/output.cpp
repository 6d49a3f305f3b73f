// SPDX-License-Identifier: Apache-2.0
#include "output.h"

#include "system.h"

namespace {

// Shared by every function here: text gathers until a newline or until 4096 bytes are held, so a
// longer line leaves in several writes.
char buffer[4096];
size_t buffered = 0;

}  // namespace

void outFlush() {
  size_t written = 0;
  while (written < buffered) {
    // A write may take only part of the text, so the loop goes on from what was accepted.
    const long result = sysWrite(1, buffer + written, buffered - written);
    if (result <= 0) break;  // nowhere to report it
    written += static_cast<size_t>(result);
  }
  // Emptied even after a failed write, dropping the rest: outChar relies on this for room when the
  // buffer is full.
  buffered = 0;
}

void outChar(char c) {
  if (buffered == sizeof buffer) outFlush();
  buffer[buffered++] = c;
  if (c == '\n') outFlush();
}

void out(const char* text) {
  while (*text != '\0') outChar(*text++);
}

void outDecimal(uint32_t value) {
  char text[kNumberText];
  out(decimalText(text, value));
}

void outSigned(int32_t value) {
  char text[kNumberText];
  out(signedText(text, value));
}

void outHex(unsigned long value, int digits) {
  char text[kNumberText];
  out(hexText(text, value, digits));
}

void outFixed(double value, int decimals) {
  char text[kNumberText];
  out(fixedText(text, value, decimals));
}

// Text wider than the column is written whole and unpadded; "bound" in a width of 14 gets nine
// spaces.
void outLeft(const char* text, size_t width) {
  out(text);
  for (size_t length = textLength(text); length < width; ++length) outChar(' ');
}

void outRight(const char* text, size_t width) {
  for (size_t length = textLength(text); length < width; ++length) outChar(' ');
  out(text);
}
