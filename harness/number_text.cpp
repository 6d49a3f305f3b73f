// SPDX-License-Identifier: Apache-2.0
#include "number_text.h"

namespace {

// Digits of value, most significant first, into text; returns the end.
char* putDigits(char* text, uint32_t value) {
  // A uint32_t has at most ten digits, so twelve places suffice.
  char reversed[12];
  size_t count = 0;
  // The body runs before the test, so that zero still yields one digit.
  do {
    reversed[count++] = static_cast<char>('0' + value % 10u);
    value /= 10u;
  } while (value != 0);
  while (count > 0) *text++ = reversed[--count];
  return text;
}

}  // namespace

const char* decimalText(char text[kNumberText], uint32_t value) {
  *putDigits(text, value) = '\0';
  return text;
}

const char* signedText(char text[kNumberText], int32_t value) {
  char* at = text;
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (value < 0) {
    *at++ = '-';
    // Negated as unsigned because INT32_MIN has no positive int32_t: its magnitude comes out as
    // 2147483648 without overflow.
    magnitude = 0u - magnitude;
  }
  *putDigits(at, magnitude) = '\0';
  return text;
}

const char* hexText(char text[kNumberText], unsigned long value, int digits) {
  static const char kHexDigits[] = "0123456789abcdef";
  // Counts the significant digits, at least one, and stops at the type's width before a shift
  // could reach it. 0xf05 needs three; asking for eight digits pads it to 0x00000f05.
  int count = 1;
  while (count < static_cast<int>(sizeof(value) * 2) && (value >> (4 * count)) != 0) ++count;
  if (count < digits) count = digits;
  text[0] = '0';
  text[1] = 'x';
  for (int i = 0; i < count; ++i) text[2 + i] = kHexDigits[(value >> (4 * (count - 1 - i))) & 0xF];
  text[2 + count] = '\0';
  return text;
}

const char* fixedText(char text[kNumberText], double value, int decimals) {
  double scale = 1.0;
  for (int i = 0; i < decimals; ++i) scale *= 10.0;
  // Comparisons that are false for NaN, and a bound that keeps the scaled
  // value within 32 bits.
  if (!(value >= 0.0) || !(value * scale < 4.0e9)) {
    text[0] = '-';
    text[1] = '\0';
    return text;
  }
  // Adding a half before the truncation rounds to nearest: 2.346 with two decimals becomes 235.1,
  // then 235, printed as 2.35.
  const uint32_t scaled = static_cast<uint32_t>(value * scale + 0.5);
  char digits[16];
  size_t count = static_cast<size_t>(putDigits(digits, scaled) - digits);
  // At least one digit before the point: 0.05, not .05.
  const size_t wanted = static_cast<size_t>(decimals) + 1;
  if (count < wanted) {
    const size_t zeros = wanted - count;
    // Moves from the last digit backwards, since the two ranges can overlap. For 0.05 with two
    // decimals the lone 5 moves up two places and the zeros make it 005.
    for (size_t i = count; i > 0; --i) digits[i - 1 + zeros] = digits[i - 1];
    for (size_t i = 0; i < zeros; ++i) digits[i] = '0';
    count = wanted;
  }
  char* at = text;
  for (size_t i = 0; i < count; ++i) {
    if (decimals > 0 && i == count - static_cast<size_t>(decimals)) *at++ = '.';
    *at++ = digits[i];
  }
  *at = '\0';
  return text;
}

size_t textLength(const char* text) {
  size_t length = 0;
  while (text[length] != '\0') ++length;
  return length;
}

bool textEquals(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  // The loop stops at the first difference or at the end of a, so the two are equal here only when
  // both have reached their NUL: "ab" against "abc" compares NUL with c.
  return *a == *b;
}

// size must be at least 1, because the NUL is written even when no character fits.
void copyText(char* to, size_t size, const char* from) {
  size_t i = 0;
  for (; i + 1 < size && from[i] != '\0'; ++i) to[i] = from[i];
  to[i] = '\0';
}
