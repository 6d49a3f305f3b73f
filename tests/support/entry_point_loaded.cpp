// SPDX-License-Identifier: Apache-2.0
// The tests' main for a built libkestrune.so: loads it with dlopen, as the
// JVM's System.loadLibrary does, and finds the native method by its JNI
// name. Symbols resolve as in an app's process: the program links only the
// libc.so double (bionic's libc is in every process), while the doubles of
// libjnigraphics.so and liblog.so are separate shared objects on the
// program's search path that the library reaches through its own NEEDED
// entries alone. A library that does not need one of them fails to load.
//   bitmap_loader_test [GoogleTest flags] LIBRARY
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <vector>

#include "bitmap.h"
#include "entry_point.h"
#include "recording_platform.h"

#define KESTRUNE_STRING(name) #name
#define KESTRUNE_EXPAND_STRING(name) KESTRUNE_STRING(name)

namespace {

EffectNativeFunction loadedEntry = nullptr;
size_t (*loadedTakeRecordedLines)(RecordedLine* lines, size_t room) = nullptr;

}  // namespace

// The log lines are recorded in the liblog.so double the library loaded,
// which is not in this program's scope: asked there.
extern "C" size_t kestruneTakeRecordedLines(RecordedLine* lines, size_t room) {
  return loadedTakeRecordedLines(lines, room);
}

#if defined(__riscv) && __riscv_xlen == 64
// bionic keeps each thread's stack canary in a slot 0x18 bytes below the
// thread pointer (TLS_SLOT_STACK_GUARD), where clang 17 and later read it
// for Android; glibc keeps nothing there. On glibc that word lies in the
// padding between the thread's descriptor and its two-word control block,
// so each thread that calls the library is given a canary there first, as
// bionic gives every thread one. The descriptor's size comes from glibc
// itself, and a layout where the slot is not padding stops the test.
void giveThisThreadItsStackGuardSlot() {
  thread_local bool given = false;
  if (given) return;
  char* threadPointer;
  __asm__("mv %0, tp" : "=r"(threadPointer));
  char* const slot = threadPointer - 0x18;
  const unsigned* descriptorSize =
      static_cast<const unsigned*>(dlsym(RTLD_DEFAULT, "_thread_db_sizeof_pthread"));
  char* const descriptor = reinterpret_cast<char*>(pthread_self());
  if (descriptorSize == nullptr || descriptor + *descriptorSize > slot || slot + 8 > threadPointer - 16) {
    fprintf(stderr, "glibc's thread layout leaves no room for bionic's stack guard slot at tp - 0x18\n");
    abort();
  }
  // Any value that is not 0 or the same for every thread; what matters is
  // that the library's canary is read from here.
  const uint64_t canary = (reinterpret_cast<uintptr_t>(slot) * 0x9E3779B97F4A7C15u) | 1;
  __builtin_memcpy(slot, &canary, sizeof canary);
  given = true;
}
#else
void giveThisThreadItsStackGuardSlot() {}
#endif

EffectNativeFunction effectNativeEntry() {
  giveThisThreadItsStackGuardSlot();
  return loadedEntry;
}

#if defined(__i386__)
// kestruneCallMisaligned(entry, env, thiz, bitmap): the stack pointer on a 16-byte
// boundary, then the three arguments pushed, which leaves it 4 bytes past
// one at the call.
extern "C" void kestruneCallMisaligned(EffectNativeFunction entry, JNIEnv* env, jobject thiz, jobject bitmap);
__asm__(
    ".text\n"
    ".p2align 4\n"
    ".type kestruneCallMisaligned, @function\n"
    "kestruneCallMisaligned:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  andl $-16, %esp\n"
    "  pushl 20(%ebp)\n"
    "  pushl 16(%ebp)\n"
    "  pushl 12(%ebp)\n"
    "  calll *8(%ebp)\n"
    "  leave\n"
    "  ret\n"
    ".size kestruneCallMisaligned, . - kestruneCallMisaligned\n");

EffectNativeCaller misalignedStackCaller() { return kestruneCallMisaligned; }
#else
EffectNativeCaller misalignedStackCaller() { return nullptr; }
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    fprintf(stderr, "usage: %s [GoogleTest flags] LIBRARY\n", argv[0]);
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
    return 1;
  }
  const char* symbol = KESTRUNE_EXPAND_STRING(KESTRUNE_EFFECT_NATIVE);
  loadedEntry = reinterpret_cast<EffectNativeFunction>(dlsym(library, symbol));
  if (loadedEntry == nullptr) {
    fprintf(stderr, "%s does not export %s\n", argv[1], symbol);
    return 1;
  }
  void* log = dlopen("liblog.so", RTLD_NOW | RTLD_NOLOAD);
  if (log != nullptr) {
    loadedTakeRecordedLines =
        reinterpret_cast<size_t (*)(RecordedLine*, size_t)>(dlsym(log, "kestruneTakeRecordedLines"));
  }
  if (loadedTakeRecordedLines == nullptr) {
    fprintf(stderr, "%s did not load the liblog.so double\n", argv[1]);
    return 1;
  }
  printf("Testing %s through %s\n", argv[1], symbol);
  return RUN_ALL_TESTS();
}
