// SPDX-License-Identifier: Apache-2.0
// The bitmap half of the platform double: libjnigraphics.so's functions
// over FakeBitmap.
#include "platform_double.h"

namespace {

FakeBitmap* fakeOf(jobject jbitmap) { return reinterpret_cast<FakeBitmap*>(jbitmap); }

}  // namespace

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
    if (bitmap->lockWritesAddress) *addrPtr = bitmap->pixels;
    ++bitmap->lockDepth;
  }
  return bitmap->lockStatus;
}

extern "C" int AndroidBitmap_unlockPixels(JNIEnv*, jobject jbitmap) {
  FakeBitmap* bitmap = fakeOf(jbitmap);
  bitmap->calls.push_back(PlatformCall::UnlockPixels);
  if (bitmap->lockDepth > 0) {
    --bitmap->lockDepth;
  }
  return bitmap->unlockStatus;
}
