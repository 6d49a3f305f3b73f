/*
 * Stands in for Android's bitmap and log functions: each bitmap call takes its jobject as a
 * pointer to a FakeBitmap, records itself there and returns the status held there. Log lines
 * gather in one list under a mutex until takeLogLines empties it.
 */
#include "platform_double.h"

#include <android/log.h>
#include <stdarg.h>
#include <stdio.h>

#include <mutex>

namespace {

std::mutex logMutex;
std::vector<LogLine> logLines;

FakeBitmap* fakeOf(jobject jbitmap) { return reinterpret_cast<FakeBitmap*>(jbitmap); }

}  // namespace

std::vector<LogLine> takeLogLines() {
  std::lock_guard<std::mutex> hold(logMutex);
  std::vector<LogLine> taken;
  taken.swap(logLines);
  return taken;
}

extern "C" int AndroidBitmap_getInfo(JNIEnv*, jobject jbitmap, AndroidBitmapInfo* info) {
  FakeBitmap* bitmap = fakeOf(jbitmap);
  bitmap->calls.push_back(PlatformCall::GetInfo);
  if (bitmap->getInfoStatus >= 0) {
    *info = bitmap->info;
  }
  return bitmap->getInfoStatus;
}

extern "C" int AndroidBitmap_lockPixels(JNIEnv*, jobject jbitmap, void** addrPtr) {
  FakeBitmap* bitmap = fakeOf(jbitmap);
  bitmap->calls.push_back(PlatformCall::LockPixels);
  if (bitmap->lockStatus >= 0) {
    *addrPtr = bitmap->pixels;
    ++bitmap->lockDepth;
  }
  return bitmap->lockStatus;
}

extern "C" int AndroidBitmap_unlockPixels(JNIEnv*, jobject jbitmap) {
  FakeBitmap* bitmap = fakeOf(jbitmap);
  bitmap->calls.push_back(PlatformCall::UnlockPixels);
  // The depth falls even when unlockStatus reports failure, and an unlock without a lock leaves it
  // at 0.
  if (bitmap->lockDepth > 0) {
    --bitmap->lockDepth;
  }
  return bitmap->unlockStatus;
}

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
  // Longer text is stored cut to 1023 characters, while the returned length counts all of it.
  char message[1024];
  va_list args;
  va_start(args, fmt);
  const int length = vsnprintf(message, sizeof message, fmt, args);
  va_end(args);
  std::lock_guard<std::mutex> hold(logMutex);
  logLines.push_back(LogLine{prio, tag, message});
  return length;
}
