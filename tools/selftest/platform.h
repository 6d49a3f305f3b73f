// SPDX-License-Identifier: Apache-2.0
// The platform the library's entry point calls, defined in the self-test
// itself: a JNI environment whose every function stops the program (the
// library calls none), AndroidBitmap_getInfo / lockPixels / unlockPixels
// over a SelftestBitmap, and __android_log_print keeping the first line.
// The jobject handed to the entry point is the SelftestBitmap's address.
// It is the check core's entry platform (tests/core/entry_platform.h) on
// the device.
#ifndef KESTRUNE_SELFTEST_PLATFORM_H
#define KESTRUNE_SELFTEST_PLATFORM_H

#include <android/bitmap.h>
#include <jni.h>
#include <stddef.h>
#include <stdint.h>

#include "entry_platform.h"

struct SelftestBitmap {
  // What the platform reports.
  AndroidBitmapInfo info;
  int getInfoStatus;
  int lockStatus;
  int unlockStatus;
  bool getInfoWritesInfo;  // false: a successful getInfo writes no record
  void* pixels;            // handed out by a successful lock
  bool lockWritesAddress;  // false: a successful lock writes no address
  // Copied at the first unlock: snapshotWords words from snapshotFrom to
  // snapshotTo (none when snapshotTo is nullptr).
  const uint32_t* snapshotFrom;
  uint32_t* snapshotTo;
  size_t snapshotWords;
  // What the library did with it, in order.
  kestrune::checks::PlatformCall calls[8];
  size_t callCount;
  int lockDepth;            // locks minus unlocks that the platform accepted
  bool foreignEnvironment;  // a call came with another JNIEnv than the one given
  bool snapshotTaken;
};

// A bitmap whose calls all succeed, reporting width x height RGBA_8888
// pixels at `pixels` with rows strideWords apart.
SelftestBitmap selftestBitmap(uint32_t* pixels, uint32_t width, uint32_t height, uint32_t strideWords);

// The library's entry point on the bitmap, through the self-test's JNIEnv.
void runEntryPoint(SelftestBitmap* bitmap);

// The check core's entry platform over SelftestBitmap, for the library's
// entry point.
kestrune::checks::EntryPlatform selftestPlatform();

#endif
