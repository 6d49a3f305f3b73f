// SPDX-License-Identifier: Apache-2.0
// How a test reaches the library's exported native method: linked into the
// test program (entry_point_linked.cpp), or looked up by name in a built
// libkestrune.so that the program loads as the JVM does
// (entry_point_loaded.cpp).
#ifndef KESTRUNE_TESTS_ENTRY_POINT_H
#define KESTRUNE_TESTS_ENTRY_POINT_H

#include <jni.h>

typedef void (*EffectNativeFunction)(JNIEnv* env, jobject thiz, jobject bitmap);

EffectNativeFunction effectNativeEntry();

// Calls entry(env, thiz, bitmap) with the stack pointer 4 bytes off the
// 16-byte boundary the i386 System V ABI keeps at a call, as x86 callers
// on Android before API 24 could leave it (the library realigns it,
// -mstackrealign). Only the loaded 32-bit x86 library is called this way;
// elsewhere there is none.
typedef void (*EffectNativeCaller)(EffectNativeFunction entry, JNIEnv* env, jobject thiz, jobject bitmap);

EffectNativeCaller misalignedStackCaller();

#endif
