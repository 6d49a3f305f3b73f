// SPDX-License-Identifier: Apache-2.0
#include "double_entry_platform.h"

#include <string>
#include <vector>

#include "platform_double.h"

namespace kestrune {
namespace checks {

namespace {

// The library calls no JNI function: one would find none here.
JNIEnv environment = {};

// Keeps at most size - 1 characters and ends them with a NUL: with size 4, "abcdef" becomes "abc".
// size must be at least 1, because size - 1 wraps around at 0.
void copyText(char* to, size_t size, const std::string& from) {
  const size_t length = from.size() < size - 1 ? from.size() : size - 1;
  from.copy(to, length);
  to[length] = '\0';
}

// The parameter is the double's global enum; the result is the check core's enum of the same name.
PlatformCall callOf(::PlatformCall call) {
  switch (call) {
    case ::PlatformCall::GetInfo:
      return kCallGetInfo;
    case ::PlatformCall::LockPixels:
      return kCallLockPixels;
    case ::PlatformCall::UnlockPixels:
      return kCallUnlockPixels;
  }
  return kCallGetInfo;
}

}  // namespace

void runOnRecordingDouble(EntryFunction entry, const EntryBitmap& bitmap, EntryRecord* record) {
  FakeBitmap fake;
  fake.info = bitmap.info;
  fake.getInfoStatus = bitmap.getInfoStatus;
  fake.lockStatus = bitmap.lockStatus;
  fake.unlockStatus = bitmap.unlockStatus;
  fake.getInfoWritesInfo = bitmap.infoAnswer == kInfoWritten;
  // Any answer but kLockGivesPixels leaves null here, which a successful lock still writes out
  // unless the answer is kLockWritesNone.
  fake.pixels = bitmap.address == kLockGivesPixels ? bitmap.pixels : nullptr;
  fake.lockWritesAddress = bitmap.address != kLockWritesNone;
  fake.env = &environment;
  fake.snapshotFrom = bitmap.memory;
  fake.snapshotTo = bitmap.atUnlock;
  fake.snapshotWords = bitmap.memoryWords;
  // Drops lines left from before, so the take after the entry call returns only newer ones.
  takeLogLines();
  int receiver = 0;  // the KestruneActivity; never looked at
  entry(&environment, reinterpret_cast<jobject>(&receiver), asJobject(&fake));
  const std::vector<LogLine> lines = takeLogLines();

  const size_t kept = sizeof record->calls / sizeof record->calls[0];
  // Calls beyond the array's capacity are dropped, yet callCount still includes them.
  for (size_t i = 0; i < fake.calls.size() && i < kept; ++i) record->calls[i] = callOf(fake.calls[i]);
  record->callCount = fake.calls.size();
  record->lockDepth = fake.lockDepth;
  record->foreignEnvironment = fake.foreignEnvironment;
  // Stays false without an atUnlock buffer, even if unlock was called.
  record->unlocked = fake.snapshotTaken;
  record->lines = lines.size();
  // Only the first line's text is kept; with no lines, these fields stay untouched.
  if (!lines.empty()) {
    record->priority = lines[0].priority;
    copyText(record->tag, sizeof record->tag, lines[0].tag);
    copyText(record->message, sizeof record->message, lines[0].message);
  }
}

}  // namespace checks
}  // namespace kestrune
