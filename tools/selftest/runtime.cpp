// SPDX-License-Identifier: Apache-2.0
// What compiled code and the armeabi compiler helpers may call in a program
// without a C library: the memory functions (built with -ffreestanding, so
// that their own loops are not turned back into calls to them), getauxval,
// which the arm64 library calls for its CPU check, and raise, libgcc's
// handler of a division by zero.
#include "system.h"

namespace {

// The auxiliary vector from the start-up stack: pairs of type and value,
// ended by type 0 (AT_NULL).
const unsigned long* auxiliaryVector = nullptr;

}  // namespace

void setAuxiliaryVector(const unsigned long* auxv) { auxiliaryVector = auxv; }

extern "C" unsigned long getauxval(unsigned long type) {
  for (const unsigned long* entry = auxiliaryVector; entry != nullptr && entry[0] != 0; entry += 2) {
    if (entry[0] == type) return entry[1];
  }
  return 0;
}

extern "C" void* memcpy(void* to, const void* from, size_t size) {
  unsigned char* out = static_cast<unsigned char*>(to);
  const unsigned char* in = static_cast<const unsigned char*>(from);
  for (size_t i = 0; i < size; ++i) out[i] = in[i];
  return to;
}

extern "C" void* memmove(void* to, const void* from, size_t size) {
  unsigned char* out = static_cast<unsigned char*>(to);
  const unsigned char* in = static_cast<const unsigned char*>(from);
  if (out < in) {
    for (size_t i = 0; i < size; ++i) out[i] = in[i];
  } else {
    for (size_t i = size; i > 0; --i) out[i - 1] = in[i - 1];
  }
  return to;
}

extern "C" void* memset(void* to, int value, size_t size) {
  unsigned char* out = static_cast<unsigned char*>(to);
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<unsigned char>(value);
  return to;
}

extern "C" int memcmp(const void* a, const void* b, size_t size) {
  const unsigned char* left = static_cast<const unsigned char*>(a);
  const unsigned char* right = static_cast<const unsigned char*>(b);
  for (size_t i = 0; i < size; ++i) {
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  }
  return 0;
}

#if defined(__arm__)
// The ARM run-time ABI's names for the same, which clang calls on Android's
// 32-bit ARM targets; the 4 and 8 forms only promise aligned pointers.
extern "C" void __aeabi_memcpy(void* to, const void* from, size_t size) { memcpy(to, from, size); }
extern "C" void __aeabi_memcpy4(void* to, const void* from, size_t size) { memcpy(to, from, size); }
extern "C" void __aeabi_memcpy8(void* to, const void* from, size_t size) { memcpy(to, from, size); }
extern "C" void __aeabi_memmove(void* to, const void* from, size_t size) { memmove(to, from, size); }
extern "C" void __aeabi_memmove4(void* to, const void* from, size_t size) { memmove(to, from, size); }
extern "C" void __aeabi_memmove8(void* to, const void* from, size_t size) { memmove(to, from, size); }
extern "C" void __aeabi_memset(void* to, size_t size, int value) { memset(to, value, size); }
extern "C" void __aeabi_memset4(void* to, size_t size, int value) { memset(to, value, size); }
extern "C" void __aeabi_memset8(void* to, size_t size, int value) { memset(to, value, size); }
extern "C" void __aeabi_memclr(void* to, size_t size) { memset(to, 0, size); }
extern "C" void __aeabi_memclr4(void* to, size_t size) { memset(to, 0, size); }
extern "C" void __aeabi_memclr8(void* to, size_t size) { memset(to, 0, size); }
#endif

// Nothing here divides by zero; should a helper report it, say so and stop.
extern "C" int raise(int signal) {
  static const char kMessage[] = "kestrune-selftest: a compiler helper raised a signal (division by zero)\n";
  sysWrite(2, kMessage, sizeof kMessage - 1);
  sysExit(128 + signal);
}
