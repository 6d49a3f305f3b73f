// SPDX-License-Identifier: Apache-2.0
// The check core's entry platform (entry_platform.h) over the recording
// platform: the entry point runs on a RecordingBitmap, through a JNIEnv of
// the platform's own, and what it did is read back from the bitmap and
// the recorded log lines. Linked with the recording platform, or beside
// its shared libjnigraphics.so and liblog.so.
#ifndef KESTRUNE_HARNESS_RECORDING_ENTRY_PLATFORM_H
#define KESTRUNE_HARNESS_RECORDING_ENTRY_PLATFORM_H

#include <jni.h>

#include "entry_platform.h"
#include "recording_platform.h"

namespace kestrune {
namespace checks {

// The platform's JNIEnv: the library calls no JNI function, so every one
// of them stops the program, by default with a trap.
JNIEnv* recordingEnvironment();
// What every JNI function of recordingEnvironment() calls instead; it
// must not return.
void setUnexpectedJniCall(void (*stop)());

void runOnRecordingPlatform(EntryFunction entry, const EntryBitmap& bitmap, EntryRecord* record);

inline EntryPlatform recordingPlatform(EntryFunction entry) {
  return EntryPlatform{runOnRecordingPlatform, entry};
}

// entry once on `bitmap`, through recordingEnvironment().
void runEntryPoint(EntryFunction entry, RecordingBitmap* bitmap);

}  // namespace checks
}  // namespace kestrune

#endif
