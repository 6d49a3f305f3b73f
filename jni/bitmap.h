// SPDX-License-Identifier: Apache-2.0
// The library's one exported function: the native side of
//   <prefix>.android.kestrune.KestruneActivity.effectNative(Bitmap)
// under its JNI short name.
#ifndef KESTRUNE_BITMAP_H
#define KESTRUNE_BITMAP_H

#include <jni.h>

// The app's reverse-domain package prefix as the JNI short name spells it:
// dots as "_", underscores as "_1" (com.my_co2 is com_my_1co2); the build
// sets it.
#ifndef KESTRUNE_JNI_PREFIX
#error "KESTRUNE_JNI_PREFIX must name the app's package prefix, e.g. com_example"
#endif

#define KESTRUNE_JOIN(a, b, c) a##b##c
#define KESTRUNE_EXPAND_JOIN(a, b, c) KESTRUNE_JOIN(a, b, c)
#define KESTRUNE_EFFECT_NATIVE \
  KESTRUNE_EXPAND_JOIN(Java_, KESTRUNE_JNI_PREFIX, _android_kestrune_KestruneActivity_effectNative)

#ifdef __cplusplus
extern "C" {
#endif

// Turns the bitmap's pixels into their negative gray, in place. Failures are
// written to the system log; the bitmap is then left as it was.
JNIEXPORT void JNICALL KESTRUNE_EFFECT_NATIVE(JNIEnv* env, jobject thiz, jobject bitmap);

#ifdef __cplusplus
}
#endif

#endif
