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

#endif
