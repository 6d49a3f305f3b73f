// SPDX-License-Identifier: Apache-2.0
// How the check core drives the library's entry point: a platform that
// reports a bitmap, hands out its pixel memory, and records what the entry
// point did with it. The recording platform implements it
// (recording_entry_platform.h).
#ifndef KESTRUNE_ENTRY_PLATFORM_H
#define KESTRUNE_ENTRY_PLATFORM_H

#include <android/bitmap.h>
#include <jni.h>
#include <stddef.h>
#include <stdint.h>

namespace kestrune {
namespace checks {

// The library's exported native method, or a stand-in of it.
typedef void (*EntryFunction)(JNIEnv* env, jobject thiz, jobject bitmap);

enum PlatformCall : uint8_t { kCallGetInfo = 1, kCallLockPixels, kCallUnlockPixels };

// What a successful lock does with the address.
enum LockAddress : uint8_t {
  kLockGivesPixels,  // writes the pixels' address, as the platform does
  kLockGivesNull,    // writes a null address
  kLockWritesNone,   // writes nothing at all
};

// What a successful getInfo does with the record.
enum InfoAnswer : uint8_t {
  kInfoWritten,     // writes the bitmap's record, as the platform does
  kInfoWritesNone,  // leaves the record as it found it
};

// What the platform reports and hands out.
struct EntryBitmap {
  AndroidBitmapInfo info;
  int getInfoStatus;
  InfoAnswer infoAnswer;
  int lockStatus;
  int unlockStatus;
  uint32_t* pixels;  // the address a successful lock gives
  LockAddress address;
  // At the first unlock the platform copies these words into atUnlock, so
  // that the caller sees what was written after it.
  const uint32_t* memory;
  size_t memoryWords;
  uint32_t* atUnlock;
};

// What the entry point did, in order.
struct EntryRecord {
  PlatformCall calls[8];
  size_t callCount;
  int lockDepth;            // locks minus unlocks that the platform accepted
  bool foreignEnvironment;  // a call came with another JNIEnv than the one given
  bool unlocked;            // atUnlock holds the memory as the first unlock found it
  size_t lines;             // lines logged, and the first of them
  int priority;
  char tag[32];
  char message[160];
};

struct EntryPlatform {
  // Calls entry once with a bitmap that behaves as `bitmap` says, through
  // the platform's own JNIEnv, and fills `record`.
  void (*run)(EntryFunction entry, const EntryBitmap& bitmap, EntryRecord* record);
  EntryFunction entry;
};

}  // namespace checks
}  // namespace kestrune

#endif
