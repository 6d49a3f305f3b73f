// SPDX-License-Identifier: Apache-2.0
// The bitmap half of the recording platform: libjnigraphics.so's functions
// over RecordingBitmap.
#include "recording_platform.h"

using kestrune::checks::PlatformCall;

namespace {

// The jobject is the RecordingBitmap's own address in disguise. Each platform function comes
// through here before it looks at its status, so calls that then fail are recorded too.
RecordingBitmap* bitmapOf(JNIEnv* env, jobject jbitmap, PlatformCall call) {
  RecordingBitmap* bitmap = reinterpret_cast<RecordingBitmap*>(jbitmap);
  if (bitmap->env != nullptr && env != bitmap->env) bitmap->foreignEnvironment = true;
  if (bitmap->callCount < sizeof bitmap->calls / sizeof bitmap->calls[0])
    bitmap->calls[bitmap->callCount] = call;
  // Counts on past the end of calls, so a reader must bound its index by the array as well as by
  // callCount.
  ++bitmap->callCount;
  return bitmap;
}

}  // namespace

RecordingBitmap recordingBitmap(uint32_t* pixels, uint32_t width, uint32_t height, uint32_t strideWords) {
  RecordingBitmap bitmap;
  // The platform reports the stride in bytes: 16 words become 64.
  bitmap.info = AndroidBitmapInfo{width, height, strideWords * 4u, ANDROID_BITMAP_FORMAT_RGBA_8888, 0};
  bitmap.pixels = pixels;
  return bitmap;
}

extern "C" int AndroidBitmap_getInfo(JNIEnv* env, jobject jbitmap, AndroidBitmapInfo* info) {
  RecordingBitmap* bitmap = bitmapOf(env, jbitmap, kestrune::checks::kCallGetInfo);
  // A failing status leaves the caller's record untouched, as does a success told not to write.
  if (bitmap->getInfoStatus >= 0 && bitmap->getInfoWritesInfo) *info = bitmap->info;
  return bitmap->getInfoStatus;
}

extern "C" int AndroidBitmap_lockPixels(JNIEnv* env, jobject jbitmap, void** addrPtr) {
  RecordingBitmap* bitmap = bitmapOf(env, jbitmap, kestrune::checks::kCallLockPixels);
  // A granted lock counts in lockDepth even when no address is written, so it still has to be
  // balanced by an unlock.
  if (bitmap->lockStatus >= 0) {
    if (bitmap->lockWritesAddress) *addrPtr = bitmap->pixels;
    ++bitmap->lockDepth;
  }
  return bitmap->lockStatus;
}

extern "C" int AndroidBitmap_unlockPixels(JNIEnv* env, jobject jbitmap) {
  RecordingBitmap* bitmap = bitmapOf(env, jbitmap, kestrune::checks::kCallUnlockPixels);
  // The depth stops at zero; an unlock without a lock shows in calls, not as a negative depth.
  if (bitmap->lockDepth > 0) --bitmap->lockDepth;
  // Only the first unlock copies, so a later difference between memory and copy reveals a write
  // after it.
  if (bitmap->snapshotTo != nullptr && !bitmap->snapshotTaken) {
    for (size_t i = 0; i < bitmap->snapshotWords; ++i) bitmap->snapshotTo[i] = bitmap->snapshotFrom[i];
    bitmap->snapshotTaken = true;
  }
  return bitmap->unlockStatus;
}
