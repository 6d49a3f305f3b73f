// SPDX-License-Identifier: Apache-2.0
// Scratch libraries for the ELF checks: one clean, the others each with one
// fault the checks must name. KESTRUNE_ELF_FAULT selects the fault.
#define FAULT_NONE 0
#define FAULT_WRITABLE_DATA 1
#define FAULT_CONSTRUCTOR 2
#define FAULT_EXTRA_EXPORT 3
#define FAULT_JNI_ONLOAD 4
#define FAULT_CXX_RUNTIME 5
#define FAULT_GOT_ADDRESS 6
#define FAULT_ATEXIT 7
#define FAULT_IMPORT 8
#define FAULT_GETAUXVAL 9
// Not a fault: a buffer on the stack, which -fstack-protector-strong guards.
#define FAULT_STACK_BUFFER 10
#define FAULT_JNI_ONUNLOAD 11
#define FAULT_DESTRUCTOR 12
#define FAULT_CXA_FINALIZE 13
// A copy of a length known only at run time: a call to memcpy.
#define FAULT_MEMCPY 14
// riscv64: a read of a thread slot other than the stack canary's, and
// (not a fault) a read of that one, as clang 19 makes it.
#define FAULT_THREAD_SLOT 15
#define FAULT_STACK_GUARD_SLOT 16
// A local ifunc: its resolver runs while the loader relocates the library.
#define FAULT_IFUNC 17
// Not a fault: a platform call, which must come from libjnigraphics.so.
#define FAULT_BITMAP_CALL 18
// The export itself an ifunc.
#define FAULT_IFUNC_EXPORT 19
// Zero-initialised data (.bss).
#define FAULT_ZEROED_DATA 20

#define EXPORTED extern "C" __attribute__((visibility("default")))

#if KESTRUNE_ELF_FAULT == FAULT_WRITABLE_DATA
static int callCount = 1;
#elif KESTRUNE_ELF_FAULT == FAULT_ZEROED_DATA
static int callCount;
#endif

#if KESTRUNE_ELF_FAULT == FAULT_GOT_ADDRESS
// Default visibility, so the compiler takes its address from the GOT; the
// version script then hides it, which leaves a relative relocation there.
EXPORTED int elfFixtureTwice(int x) { return x * 2; }
#endif

#if KESTRUNE_ELF_FAULT == FAULT_ATEXIT
EXPORTED int atexit(void (*handler)());
static void atExit() { __asm__ volatile("" : : : "memory"); }
#endif

#if KESTRUNE_ELF_FAULT == FAULT_IMPORT
EXPORTED void abort() __attribute__((noreturn));
#endif

#if KESTRUNE_ELF_FAULT == FAULT_GETAUXVAL
EXPORTED unsigned long getauxval(unsigned long type);
#endif

#if KESTRUNE_ELF_FAULT == FAULT_CXA_FINALIZE
// What the NDK's crtbegin_so.o calls when the library is unloaded.
EXPORTED void __cxa_finalize(void* dso);
#endif

#if KESTRUNE_ELF_FAULT == FAULT_IFUNC
extern "C" {
static int tripleOf(int x) { return x * 3; }
__attribute__((visibility("hidden"))) int (*resolveTriple())(int) { return tripleOf; }
__attribute__((visibility("hidden"), ifunc("resolveTriple"))) int triple(int);
}
#endif

#if KESTRUNE_ELF_FAULT == FAULT_BITMAP_CALL
EXPORTED int AndroidBitmap_getInfo(void* env, void* bitmap, void* info);
#endif

#if KESTRUNE_ELF_FAULT == FAULT_IFUNC_EXPORT
extern "C" {
static int twiceOf(int x) { return x * 2; }
__attribute__((visibility("hidden"))) int (*resolveEntry())(int) { return twiceOf; }
}
EXPORTED __attribute__((ifunc("resolveEntry"))) int elfFixtureEntry(int x);
#else
EXPORTED int elfFixtureEntry(int x) {
#if KESTRUNE_ELF_FAULT == FAULT_WRITABLE_DATA || KESTRUNE_ELF_FAULT == FAULT_ZEROED_DATA
  return x + callCount++;
#elif KESTRUNE_ELF_FAULT == FAULT_CXX_RUNTIME
  int* value = new int(x);
  // The pointer escapes, so the optimiser cannot drop the allocation.
  __asm__ volatile("" : : "r"(value) : "memory");
  const int result = *value;
  delete value;
  return result;
#elif KESTRUNE_ELF_FAULT == FAULT_GOT_ADDRESS
  int (*volatile twice)(int) = &elfFixtureTwice;
  return twice(x);
#elif KESTRUNE_ELF_FAULT == FAULT_ATEXIT
  return atexit(atExit) + x;
#elif KESTRUNE_ELF_FAULT == FAULT_IMPORT
  if (x < 0) abort();
  return x * 3;
#elif KESTRUNE_ELF_FAULT == FAULT_GETAUXVAL
  return static_cast<int>(getauxval(16)) + x;
#elif KESTRUNE_ELF_FAULT == FAULT_MEMCPY
  unsigned char from[64] = {static_cast<unsigned char>(x)};
  unsigned char to[64];
  __builtin_memcpy(to, from, static_cast<unsigned>(x) & 63);
  return to[0];
#elif KESTRUNE_ELF_FAULT == FAULT_CXA_FINALIZE
  if (x < 0) __cxa_finalize(nullptr);
  return x * 3;
#elif KESTRUNE_ELF_FAULT == FAULT_THREAD_SLOT
  long slot;
  __asm__ volatile("ld %0, -16(tp)" : "=r"(slot));
  return static_cast<int>(slot) + x;
#elif KESTRUNE_ELF_FAULT == FAULT_STACK_GUARD_SLOT
  long slot;
  __asm__ volatile("ld %0, -24(tp)" : "=r"(slot));
  return static_cast<int>(slot) + x;
#elif KESTRUNE_ELF_FAULT == FAULT_IFUNC
  return triple(x);
#elif KESTRUNE_ELF_FAULT == FAULT_BITMAP_CALL
  return AndroidBitmap_getInfo(nullptr, nullptr, nullptr) + x;
#elif KESTRUNE_ELF_FAULT == FAULT_STACK_BUFFER
  volatile unsigned char bytes[16];
  for (int i = 0; i < 16; ++i) bytes[i] = static_cast<unsigned char>(x + i);
  return bytes[x & 15];
#else
  return x * 3;
#endif
}
#endif

#if KESTRUNE_ELF_FAULT == FAULT_CONSTRUCTOR
// Not empty, so the optimiser keeps it.
__attribute__((constructor)) static void runAtLoad() { __asm__ volatile("" : : : "memory"); }
#endif

#if KESTRUNE_ELF_FAULT == FAULT_EXTRA_EXPORT
EXPORTED int elfFixtureHelper(int x) { return x + 1; }
#endif

#if KESTRUNE_ELF_FAULT == FAULT_DESTRUCTOR
__attribute__((destructor)) static void runAtUnload() { __asm__ volatile("" : : : "memory"); }
#endif

#if KESTRUNE_ELF_FAULT == FAULT_JNI_ONLOAD
EXPORTED int JNI_OnLoad(void* vm, void* reserved) { return vm == reserved ? 0 : 0x00010006; }
#endif

#if KESTRUNE_ELF_FAULT == FAULT_JNI_ONUNLOAD
EXPORTED void JNI_OnUnload(void* vm, void* reserved) {
  __asm__ volatile("" : : "r"(vm), "r"(reserved) : "memory");
}
#endif
