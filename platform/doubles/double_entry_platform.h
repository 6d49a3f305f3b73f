// SPDX-License-Identifier: Apache-2.0
// The check core's entry platform (tests/core/entry_platform.h) over the
// recording double: the entry point runs on a FakeBitmap, through a JNIEnv
// of the double's own, and what it did is read back from the FakeBitmap and
// the recorded log lines. Linked with the static double or beside the
// shared one.
#ifndef KESTRUNE_TESTS_DOUBLE_ENTRY_PLATFORM_H
#define KESTRUNE_TESTS_DOUBLE_ENTRY_PLATFORM_H

#include "entry_platform.h"

namespace kestrune {
namespace checks {

void runOnRecordingDouble(EntryFunction entry, const EntryBitmap& bitmap, EntryRecord* record);

inline EntryPlatform recordingDouble(EntryFunction entry) {
  return EntryPlatform{runOnRecordingDouble, entry};
}

}  // namespace checks
}  // namespace kestrune

#endif
