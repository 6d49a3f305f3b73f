// SPDX-License-Identifier: Apache-2.0
// The native side of KestruneActivity.effectNative(Bitmap): locks the
// bitmap's pixels, turns them into their negative gray and unlocks them.
// Failures are logged; nothing is reported back to Java.
#include "bitmap.h"

#include <android/bitmap.h>
#include <android/log.h>
#include <jni.h>
#include <stddef.h>
#include <stdint.h>

#include "effect.h"

#define LOG_TAG "Kestrune"

// What the record holds until getInfo writes it: values no platform
// reports (a bitmap's width and height are positive Java ints, its stride
// a whole number of words, its format a small non-negative code).
static const uint32_t kUnwrittenSize = 0xFFFFFFFFu;
static const int32_t kUnwrittenFormat = INT32_MIN;

void KESTRUNE_EFFECT_NATIVE(JNIEnv* env, jobject thiz, jobject bitmap) {
  (void)thiz;
  // A getInfo that succeeds without writing the record leaves these, not
  // whatever an earlier call left on the stack.
  AndroidBitmapInfo info = {kUnwrittenSize, kUnwrittenSize, kUnwrittenSize, kUnwrittenFormat, 0};
  // A lock that succeeds without writing an address leaves this null, not
  // whatever the stack held.
  void* pixs = nullptr;
  int ret;

  ret = AndroidBitmap_getInfo(env, bitmap, &info);
  if (ret < 0) {
    __android_log_print(ANDROID_LOG_ERROR, LOG_TAG, "AndroidBitmap_getInfo() failed ! error=%d", ret);
    return;
  }

  // A real getInfo writes every one of these; a record still holding any
  // of its first values describes no bitmap.
  if (info.width == kUnwrittenSize || info.height == kUnwrittenSize || info.stride == kUnwrittenSize ||
      info.format == kUnwrittenFormat) {
    __android_log_print(ANDROID_LOG_ERROR, LOG_TAG, "AndroidBitmap_getInfo() gave no information ! status=%d",
                        ret);
    return;
  }

  // Any other format has fewer than four bytes per pixel (or a layout the
  // transform does not know), so writing words would overrun its memory.
  if (info.format != ANDROID_BITMAP_FORMAT_RGBA_8888) {
    __android_log_print(ANDROID_LOG_ERROR, LOG_TAG, "AndroidBitmap format is not RGBA_8888 ! format=%d",
                        info.format);
    return;
  }

  // Rows shorter than width words would overrun the pixel memory; a stride
  // that is not a whole number of words would misalign every later row.
  const uint64_t row_bytes = static_cast<uint64_t>(info.width) * 4u;
  if (info.stride < row_bytes || info.stride % 4u != 0) {
    __android_log_print(ANDROID_LOG_ERROR, LOG_TAG, "AndroidBitmap stride is invalid ! stride=%u",
                        info.stride);
    return;
  }

  ret = AndroidBitmap_lockPixels(env, bitmap, &pixs);
  if (ret < 0) {
    __android_log_print(ANDROID_LOG_ERROR, LOG_TAG, "AndroidBitmap_lockPixels() failed ! error=%d", ret);
    return;
  }

  // A platform that reports success but hands out no address gives nothing
  // to write to: the lock is undone and the pixels are left alone.
  if (pixs == nullptr && info.width != 0 && info.height != 0) {
    __android_log_print(ANDROID_LOG_ERROR, LOG_TAG, "AndroidBitmap_lockPixels() gave no address ! status=%d",
                        ret);
    AndroidBitmap_unlockPixels(env, bitmap);
    return;
  }

  // Padded rows are converted where they lie; the padding is left alone.
  kestrune::effectPixels(static_cast<uint32_t*>(pixs), info.width, info.height, info.stride / 4u);

  AndroidBitmap_unlockPixels(env, bitmap);
}
