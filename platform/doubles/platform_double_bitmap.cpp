// SPDX-License-Identifier: Apache-2.0
// The bitmap half of the platform double: libjnigraphics.so's functions
// over FakeBitmap.
#include "platform_double.h"

namespace {

// Undoes asJobject, so jbitmap must be the address of a live FakeBitmap. The call is recorded
// before any status is checked, so failing calls are listed too, and a foreign environment stays
// flagged once seen.
FakeBitmap* fakeOf(JNIEnv* env, jobject jbitmap, PlatformCall call) {
  FakeBitmap* bitmap = reinterpret_cast<FakeBitmap*>(jbitmap);
  bitmap->calls.push_back(call);
  if (bitmap->env != nullptr && env != bitmap->env) bitmap->foreignEnvironment = true;
  return bitmap;
}

}  // namespace

extern "C" int AndroidBitmap_getInfo(JNIEnv* env, jobject jbitmap, AndroidBitmapInfo* info) {
  FakeBitmap* bitmap = fakeOf(env, jbitmap, PlatformCall::GetInfo);
  if (bitmap->getInfoStatus >= 0 && bitmap->getInfoWritesInfo) {
    *info = bitmap->info;
  }
  return bitmap->getInfoStatus;
}

extern "C" int AndroidBitmap_lockPixels(JNIEnv* env, jobject jbitmap, void** addrPtr) {
  FakeBitmap* bitmap = fakeOf(env, jbitmap, PlatformCall::LockPixels);
  // A negative status leaves *addrPtr and lockDepth alone. A successful lock counts even when it
  // hands out null or writes no address.
  if (bitmap->lockStatus >= 0) {
    if (bitmap->lockWritesAddress) *addrPtr = bitmap->pixels;
    ++bitmap->lockDepth;
  }
  return bitmap->lockStatus;
}

extern "C" int AndroidBitmap_unlockPixels(JNIEnv* env, jobject jbitmap) {
  FakeBitmap* bitmap = fakeOf(env, jbitmap, PlatformCall::UnlockPixels);
  if (bitmap->lockDepth > 0) {
    --bitmap->lockDepth;
  }
  // The flag keeps a second unlock from overwriting the first copy with later pixel contents.
  if (bitmap->snapshotTo != nullptr && !bitmap->snapshotTaken) {
    for (size_t i = 0; i < bitmap->snapshotWords; ++i) bitmap->snapshotTo[i] = bitmap->snapshotFrom[i];
    bitmap->snapshotTaken = true;
  }
  return bitmap->unlockStatus;
}
