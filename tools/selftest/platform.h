// SPDX-License-Identifier: Apache-2.0
// The platform the library's entry point calls, defined in the self-test
// itself: a JNI environment whose every function stops the program (the
// library calls none), AndroidBitmap_getInfo / lockPixels / unlockPixels
// over a SelftestBitmap, and __android_log_print keeping the last line.
// The jobject handed to the entry point is the SelftestBitmap's address.
#ifndef KESTRUNE_SELFTEST_PLATFORM_H
#define KESTRUNE_SELFTEST_PLATFORM_H

#include <android/bitmap.h>
#include <jni.h>
#include <stddef.h>
#include <stdint.h>

enum PlatformCall : uint8_t { kCallGetInfo = 1, kCallLockPixels, kCallUnlockPixels };

struct SelftestBitmap {
  // What the platform reports.
  AndroidBitmapInfo info;
  int getInfoStatus;
  int lockStatus;
  int unlockStatus;
  void* pixels;  // handed out by a successful lock
  // What the library did with it, in order.
  PlatformCall calls[8];
  size_t callCount;
  int lockDepth;            // locks minus unlocks that the platform accepted
  bool foreignEnvironment;  // a call came with another JNIEnv than the one given
};

// A bitmap whose calls all succeed, reporting width x height RGBA_8888
// pixels at `pixels` with rows strideWords apart.
SelftestBitmap selftestBitmap(uint32_t* pixels, uint32_t width, uint32_t height, uint32_t strideWords);

// The library's entry point on the bitmap, through the self-test's JNIEnv.
void runEntryPoint(SelftestBitmap* bitmap);

struct LoggedLine {
  int priority;
  char tag[32];
  char message[160];
};

// Lines logged since the last call, and the last of them.
size_t takeLoggedLines(LoggedLine* last);

#endif
