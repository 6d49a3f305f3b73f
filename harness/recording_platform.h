// SPDX-License-Identifier: Apache-2.0
// The recording platform: libjnigraphics' AndroidBitmap_getInfo,
// lockPixels and unlockPixels over a RecordingBitmap, and liblog's
// __android_log_print keeping the lines it is given. The jobject handed to
// the entry point is the RecordingBitmap's address. Freestanding (no C
// library, no heap, no lock), so that one platform serves every runner:
// linked into the GoogleTest programs, the fuzzers, the benchmark and the
// self-test, or built as the shared libjnigraphics.so and liblog.so that a
// loaded libkestrune.so reaches through its NEEDED entries.
#ifndef KESTRUNE_HARNESS_RECORDING_PLATFORM_H
#define KESTRUNE_HARNESS_RECORDING_PLATFORM_H

#include <android/bitmap.h>
#include <jni.h>
#include <stddef.h>
#include <stdint.h>

#include "entry_platform.h"

// One bitmap and what the library did with it. Each thread converts a
// bitmap of its own: the calls are recorded in it, not in shared state.
struct RecordingBitmap {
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
  // to snapshotTo, so that the caller sees what was written after it.
  const uint32_t* snapshotFrom = nullptr;
  uint32_t* snapshotTo = nullptr;
  size_t snapshotWords = 0;

  // What the library did with it, in order: the first calls, and how many.
  kestrune::checks::PlatformCall calls[8] = {};
  size_t callCount = 0;
  int lockDepth = 0;                // locks minus unlocks that the platform accepted
  bool foreignEnvironment = false;  // a call came with another JNIEnv than `env`
  bool snapshotTaken = false;
};

// A bitmap whose calls all succeed, reporting width x height RGBA_8888
// pixels at `pixels` with rows strideWords apart.
RecordingBitmap recordingBitmap(uint32_t* pixels, uint32_t width, uint32_t height, uint32_t strideWords);

inline jobject asJobject(RecordingBitmap* bitmap) { return reinterpret_cast<jobject>(bitmap); }

// A line given to __android_log_print, formatted (printf's %d, %i, %u, %x,
// %s and %%, enough for the library's messages) and cut to its fields.
struct RecordedLine {
  int priority;
  char tag[32];
  char message[160];
};

const size_t kRecordedLinesKept = 8;

// The lines logged since the last take, across all threads: returns how
// many, and copies the first of them (at most `room`) to `lines`. Lines
// may be logged from any number of threads at once; the take is made
// while none logs.
extern "C" size_t kestruneTakeRecordedLines(RecordedLine* lines, size_t room);

#endif
