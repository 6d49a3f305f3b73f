// SPDX-License-Identifier: Apache-2.0
// A recording double of the platform's bitmap and log libraries, for driving
// the exported entry point without a Java runtime. The jobject handed to the
// entry point is the address of a FakeBitmap.
#ifndef KESTRUNE_TESTS_PLATFORM_DOUBLE_H
#define KESTRUNE_TESTS_PLATFORM_DOUBLE_H

#include <android/bitmap.h>
#include <android/log.h>
#include <jni.h>
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

enum class PlatformCall { GetInfo, LockPixels, UnlockPixels };

struct FakeBitmap {
  // What the platform reports.
  AndroidBitmapInfo info = {};
  int getInfoStatus = ANDROID_BITMAP_RESULT_SUCCESS;
  int lockStatus = ANDROID_BITMAP_RESULT_SUCCESS;
  int unlockStatus = ANDROID_BITMAP_RESULT_SUCCESS;
  // false: a successful getInfo leaves the record as it found it, as a
  // faulty platform might.
  bool getInfoWritesInfo = true;
  // Handed out by a successful lock.
  void* pixels = nullptr;
  // false: a successful lock writes no address at all, as a faulty platform
  // might.
  bool lockWritesAddress = true;
  // The JNIEnv every call must come with; nullptr: any.
  JNIEnv* env = nullptr;
  // At the first unlock, snapshotWords words from snapshotFrom are copied
  // to snapshotTo, so that a test sees what was written after it.
  const uint32_t* snapshotFrom = nullptr;
  uint32_t* snapshotTo = nullptr;
  size_t snapshotWords = 0;

  // What the library did with it, in order.
  std::vector<PlatformCall> calls;
  int lockDepth = 0;  // locks minus unlocks that the platform accepted
  bool foreignEnvironment = false;
  bool snapshotTaken = false;
};

struct LogLine {
  int priority;
  std::string tag;
  std::string message;
};

inline jobject asJobject(FakeBitmap* bitmap) { return reinterpret_cast<jobject>(bitmap); }

// Log lines written since the last take, across all threads.
std::vector<LogLine> takeLogLines();

#endif
