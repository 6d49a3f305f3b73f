// SPDX-License-Identifier: Apache-2.0
#include "recording_entry_platform.h"

#include "number_text.h"

namespace kestrune {
namespace checks {

namespace {

JNINativeInterface jniFunctions;
_JNIEnv jniEnvironment;

void trapOnJniCall() { __builtin_trap(); }

void (*unexpectedJniCall)() = trapOnJniCall;

// The slots hold this function rather than the handler itself, so setUnexpectedJniCall takes
// effect even after the table is filled. The trap behind the call stops a handler that returns.
void callUnexpected() {
  unexpectedJniCall();
  __builtin_trap();
}

}  // namespace

JNIEnv* recordingEnvironment() {
  // Static storage starts zeroed, so a null table pointer marks the first call; later calls reuse
  // the filled table.
  if (jniEnvironment.functions == nullptr) {
    // Every slot after the four reserved pointers is a function.
    void (*stop)() = callUnexpected;
    unsigned char* slots = reinterpret_cast<unsigned char*>(&jniFunctions);
    for (size_t at = 4 * sizeof(void*); at + sizeof stop <= sizeof jniFunctions; at += sizeof stop) {
      // Copied as bytes because the slots have many different function pointer types.
      __builtin_memcpy(slots + at, &stop, sizeof stop);
    }
    jniEnvironment.functions = &jniFunctions;
  }
  return &jniEnvironment;
}

void setUnexpectedJniCall(void (*stop)()) { unexpectedJniCall = stop; }

void runEntryPoint(EntryFunction entry, RecordingBitmap* bitmap) {
  int receiver = 0;  // the KestruneActivity; never looked at
  entry(recordingEnvironment(), reinterpret_cast<jobject>(&receiver), asJobject(bitmap));
}

// Translates the case into a fresh RecordingBitmap, runs the entry point once on it, then copies
// what the bitmap and the log gathered into the record.
void runOnRecordingPlatform(EntryFunction entry, const EntryBitmap& given, EntryRecord* record) {
  RecordingBitmap bitmap;
  bitmap.info = given.info;
  bitmap.getInfoStatus = given.getInfoStatus;
  bitmap.lockStatus = given.lockStatus;
  bitmap.unlockStatus = given.unlockStatus;
  bitmap.getInfoWritesInfo = given.infoAnswer == kInfoWritten;
  bitmap.pixels = given.address == kLockGivesPixels ? given.pixels : nullptr;
  bitmap.lockWritesAddress = given.address != kLockWritesNone;
  // Gives bitmapOf the environment to compare each call's JNIEnv with; a null one would turn that
  // check off.
  bitmap.env = recordingEnvironment();
  bitmap.snapshotFrom = given.memory;
  bitmap.snapshotTo = given.atUnlock;
  bitmap.snapshotWords = given.memoryWords;
  RecordedLine first;
  // Done before the entry point runs, so that lines logged earlier are not counted as this run's.
  kestruneTakeRecordedLines(&first, 0);
  runEntryPoint(entry, &bitmap);
  const size_t lines = kestruneTakeRecordedLines(&first, 1);

  const size_t kept = sizeof record->calls / sizeof record->calls[0];
  // Bounded on both sides, since callCount may exceed what either array keeps; the record still
  // gets the full count.
  for (size_t i = 0; i < bitmap.callCount && i < kept; ++i) record->calls[i] = bitmap.calls[i];
  record->callCount = bitmap.callCount;
  record->lockDepth = bitmap.lockDepth;
  record->foreignEnvironment = bitmap.foreignEnvironment;
  record->unlocked = bitmap.snapshotTaken;
  record->lines = lines;
  // Without a logged line, priority, tag and message keep what the caller had there, so lines must
  // be read first.
  if (lines != 0) {
    record->priority = first.priority;
    copyText(record->tag, sizeof record->tag, first.tag);
    copyText(record->message, sizeof record->message, first.message);
  }
}

}  // namespace checks
}  // namespace kestrune
