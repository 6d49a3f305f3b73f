// SPDX-License-Identifier: Apache-2.0
// Reads a fuzz input as a little-endian byte stream; past its end every
// read yields zero, so short inputs still describe a whole case.
#ifndef KESTRUNE_FUZZ_INPUT_H
#define KESTRUNE_FUZZ_INPUT_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

struct FuzzInput {
  const uint8_t* data;
  size_t size;
  size_t position;
};

inline uint8_t readByte(FuzzInput* in) { return in->position < in->size ? in->data[in->position++] : 0; }

inline uint32_t readHalf(FuzzInput* in) {
  const uint32_t low = readByte(in);
  return low | static_cast<uint32_t>(readByte(in)) << 8;
}

inline uint32_t readWord(FuzzInput* in) {
  const uint32_t low = readHalf(in);
  return low | readHalf(in) << 16;
}

// For the fuzz targets' own loops over pixel memory: tracing their
// comparisons would only slow every run and teaches the fuzzer nothing
// about the library. Only clang traces them (GCC builds use the
// standalone driver, which has no coverage feedback).
#if defined(__clang__)
#define FUZZ_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define FUZZ_UNTRACED
#endif

// Fills size bytes with what is left of the input, then with a xorshift
// sequence seeded from the input's length, so large buffers carry varied
// pixels without the fuzzer having to supply every byte.
FUZZ_UNTRACED inline void fillFromInput(FuzzInput* in, uint8_t* out, size_t size) {
  const size_t left = in->size - in->position;
  const size_t copied = left < size ? left : size;
  if (copied > 0) {
    memcpy(out, in->data + in->position, copied);
  }
  in->position += copied;
  uint32_t state = 0x9E3779B9u ^ static_cast<uint32_t>(in->size);
  for (size_t i = copied; i < size; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    out[i] = static_cast<uint8_t>(state >> 24);
  }
}

#define FUZZ_CHECK(condition, ...)                                                    \
  do {                                                                                \
    if (!(condition)) {                                                               \
      fprintf(stderr, "%s:%d: check failed: %s\n  ", __FILE__, __LINE__, #condition); \
      fprintf(stderr, __VA_ARGS__);                                                   \
      fprintf(stderr, "\n");                                                          \
      abort();                                                                        \
    }                                                                                 \
  } while (0)

#endif
