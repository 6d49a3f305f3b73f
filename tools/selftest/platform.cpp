// SPDX-License-Identifier: Apache-2.0
#include "platform.h"

#include <android/log.h>
#include <stdarg.h>

#include "bitmap.h"
#include "output.h"
#include "system.h"

using namespace kestrune::checks;

namespace {

// Both start zeroed as statics; the null functions pointer tells environment() that the table has
// yet to be filled.
JNINativeInterface jniFunctions;
_JNIEnv jniEnvironment;

// Any JNI function the library might call: the self-test's JNIEnv has no
// Java behind it, so stop and say so.
void unexpectedJniCall() {
  out("FAIL: the library called a JNI function; the self-test provides none\n");
  sysExit(3);
}

JNIEnv* environment() {
  if (jniEnvironment.functions == nullptr) {
    // Every slot after the four reserved pointers is a function.
    void (*trap)() = unexpectedJniCall;
    unsigned char* slots = reinterpret_cast<unsigned char*>(&jniFunctions);
    // Steps through the table one pointer at a time as raw bytes, so no slot has to be named; with
    // 8-byte pointers the first one filled is at byte 32.
    for (size_t at = 4 * sizeof(void*); at + sizeof trap <= sizeof jniFunctions; at += sizeof trap) {
      memcpy(slots + at, &trap, sizeof trap);
    }
    jniEnvironment.functions = &jniFunctions;
  }
  return &jniEnvironment;
}

// The jobject is really a pointer to the SelftestBitmap that runEntryPoint or
// runOnSelftestPlatform passed in, so it is cast straight back. Each fake bitmap function comes
// through here first, which keeps the calls in order. Calls beyond the array's capacity are
// counted but not stored.
SelftestBitmap* bitmapOf(JNIEnv* env, jobject jbitmap, PlatformCall call) {
  SelftestBitmap* bitmap = reinterpret_cast<SelftestBitmap*>(jbitmap);
  if (env != &jniEnvironment) bitmap->foreignEnvironment = true;
  if (bitmap->callCount < sizeof bitmap->calls / sizeof bitmap->calls[0])
    bitmap->calls[bitmap->callCount] = call;
  ++bitmap->callCount;
  return bitmap;
}

// The lines logged since the last runOnSelftestPlatform, and the first.
size_t loggedCount = 0;
// These describe the first line only and are not cleared between runs, so they mean something only
// while loggedCount is not 0.
int firstPriority = 0;
char firstTag[32];
char firstMessage[160];

void copyText(char* to, size_t size, const char* from) {
  size_t i = 0;
  for (; i + 1 < size && from[i] != '\0'; ++i) to[i] = from[i];
  to[i] = '\0';
}

// printf's %d, %u, %x, %s and %% into `message`, cut to its size; enough
// for the library's messages.
void formatMessage(char* message, size_t size, const char* format, va_list args) {
  size_t length = 0;
  auto put = [&](const char* text) {
    // Stops one short of size, which keeps room for the terminator written at the end.
    for (; *text != '\0' && length + 1 < size; ++text) message[length++] = *text;
  };
  char number[kNumberText];
  for (const char* at = format; *at != '\0'; ++at) {
    if (*at != '%') {
      const char one[2] = {*at, '\0'};
      put(one);
      continue;
    }
    switch (*++at) {
      case 'd':
      case 'i':
        put(signedText(number, va_arg(args, int)));
        break;
      case 'u':
        put(decimalText(number, va_arg(args, unsigned)));
        break;
      case 'x':
        // Skips the first two characters of hexText's result, as printf's %x writes no 0x prefix.
        put(hexText(number, va_arg(args, unsigned), 1) + 2);
        break;
      case 's':
        put(va_arg(args, const char*));
        break;
      case '%':
        put("%");
        break;
      default:
        put("<?>");
        // A format ending in a lone % has already reached its terminator; stepping back lets the
        // loop's increment land on it again and stop. "50%" gives "50<?>".
        if (*at == '\0') --at;
        break;
    }
  }
  message[length] = '\0';
}

// Turns the case in `given` into a bitmap on the stack, runs the entry point on it once, then
// copies what the fakes noted into `record`. The bitmap and its address are valid only during that
// call.
void runOnSelftestPlatform(EntryFunction entry, const EntryBitmap& given, EntryRecord* record) {
  SelftestBitmap bitmap;
  memset(&bitmap, 0, sizeof bitmap);
  bitmap.info = given.info;
  bitmap.getInfoStatus = given.getInfoStatus;
  bitmap.lockStatus = given.lockStatus;
  bitmap.unlockStatus = given.unlockStatus;
  bitmap.getInfoWritesInfo = given.infoAnswer == kInfoWritten;
  // Three lock answers come from these two fields: the real pixels, a null address, or, for
  // kLockWritesNone, the caller's pointer left untouched.
  bitmap.pixels = given.address == kLockGivesPixels ? given.pixels : nullptr;
  bitmap.lockWritesAddress = given.address != kLockWritesNone;
  bitmap.snapshotFrom = given.memory;
  bitmap.snapshotTo = given.atUnlock;
  bitmap.snapshotWords = given.memoryWords;
  loggedCount = 0;
  int receiver = 0;  // the KestruneActivity; never looked at
  entry(environment(), reinterpret_cast<jobject>(&receiver), reinterpret_cast<jobject>(&bitmap));

  const size_t kept = sizeof record->calls / sizeof record->calls[0];
  for (size_t i = 0; i < bitmap.callCount && i < kept; ++i) record->calls[i] = bitmap.calls[i];
  // The full number of calls, which may be larger than the number of entries stored in
  // record->calls.
  record->callCount = bitmap.callCount;
  record->lockDepth = bitmap.lockDepth;
  record->foreignEnvironment = bitmap.foreignEnvironment;
  // Set by the snapshot and not by the unlock itself, so it stays false when the case gives no
  // atUnlock buffer.
  record->unlocked = bitmap.snapshotTaken;
  record->lines = loggedCount;
  // With nothing logged, the record's priority, tag and message keep whatever the caller had in
  // them.
  if (loggedCount != 0) {
    record->priority = firstPriority;
    copyText(record->tag, sizeof record->tag, firstTag);
    copyText(record->message, sizeof record->message, firstMessage);
  }
}

}  // namespace

// The zeroed statuses make every bitmap call succeed, and the null snapshotTo makes unlocking copy
// nothing. The stride is given in pixels and stored in bytes: 1024 becomes 4096.
SelftestBitmap selftestBitmap(uint32_t* pixels, uint32_t width, uint32_t height, uint32_t strideWords) {
  SelftestBitmap bitmap;
  memset(&bitmap, 0, sizeof bitmap);
  bitmap.info.width = width;
  bitmap.info.height = height;
  bitmap.info.stride = strideWords * 4u;
  bitmap.info.format = ANDROID_BITMAP_FORMAT_RGBA_8888;
  bitmap.pixels = pixels;
  bitmap.getInfoWritesInfo = true;
  bitmap.lockWritesAddress = true;
  return bitmap;
}

// Nothing is reset between runs, so callCount keeps growing when the same bitmap is passed again.
void runEntryPoint(SelftestBitmap* bitmap) {
  int receiver = 0;  // the KestruneActivity; never looked at
  KESTRUNE_EFFECT_NATIVE(environment(), reinterpret_cast<jobject>(&receiver),
                         reinterpret_cast<jobject>(bitmap));
}

EntryPlatform selftestPlatform() { return EntryPlatform{runOnSelftestPlatform, KESTRUNE_EFFECT_NATIVE}; }

extern "C" int AndroidBitmap_getInfo(JNIEnv* env, jobject jbitmap, AndroidBitmapInfo* info) {
  SelftestBitmap* bitmap = bitmapOf(env, jbitmap, kCallGetInfo);
  // On a negative status, or when the case says so, *info is left exactly as the caller had it.
  if (bitmap->getInfoStatus >= 0 && bitmap->getInfoWritesInfo) *info = bitmap->info;
  return bitmap->getInfoStatus;
}

extern "C" int AndroidBitmap_lockPixels(JNIEnv* env, jobject jbitmap, void** addrPtr) {
  SelftestBitmap* bitmap = bitmapOf(env, jbitmap, kCallLockPixels);
  // A refused lock neither writes an address nor raises lockDepth, so a depth other than 0 after
  // the run means a successful lock was not matched by an unlock.
  if (bitmap->lockStatus >= 0) {
    if (bitmap->lockWritesAddress) *addrPtr = bitmap->pixels;
    ++bitmap->lockDepth;
  }
  return bitmap->lockStatus;
}

extern "C" int AndroidBitmap_unlockPixels(JNIEnv* env, jobject jbitmap) {
  SelftestBitmap* bitmap = bitmapOf(env, jbitmap, kCallUnlockPixels);
  if (bitmap->lockDepth > 0) --bitmap->lockDepth;
  // Copies the memory as it stood at the first unlock, whatever status is returned; a second
  // unlock does not overwrite it, so later writes can be told apart.
  if (bitmap->snapshotTo != nullptr && !bitmap->snapshotTaken) {
    memcpy(bitmap->snapshotTo, bitmap->snapshotFrom, bitmap->snapshotWords * sizeof(uint32_t));
    bitmap->snapshotTaken = true;
  }
  return bitmap->unlockStatus;
}

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
  char message[sizeof firstMessage];
  va_list args;
  va_start(args, fmt);
  formatMessage(message, sizeof message, fmt, args);
  va_end(args);
  // Every line is counted, but only the first is kept. `message` has firstMessage's size, so this
  // copy cuts nothing further.
  if (loggedCount++ == 0) {
    firstPriority = prio;
    copyText(firstTag, sizeof firstTag, tag != nullptr ? tag : "");
    copyText(firstMessage, sizeof firstMessage, message);
  }
  return static_cast<int>(textLength(message));
}
