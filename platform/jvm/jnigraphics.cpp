// SPDX-License-Identifier: Apache-2.0
// Host libjnigraphics: the native bitmap interface over the host stand-in of
// android.graphics.Bitmap, whose pixel memory is a direct ByteBuffer.
#include <android/bitmap.h>
#include <jni.h>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

bool isBitmap(JNIEnv* env, jobject jbitmap) {
  if (env == nullptr || jbitmap == nullptr) {
    return false;
  }
  jclass bitmapClass = env->FindClass("android/graphics/Bitmap");
  if (bitmapClass == nullptr) {
    env->ExceptionClear();
    return false;
  }
  const bool is = env->IsInstanceOf(jbitmap, bitmapClass);
  env->DeleteLocalRef(bitmapClass);
  return is;
}

// Reads an int field; false (with any exception cleared) when it cannot.
bool intField(JNIEnv* env, jobject object, const char* name, jint* value) {
  jclass cls = env->GetObjectClass(object);
  jfieldID field = env->GetFieldID(cls, name, "I");
  env->DeleteLocalRef(cls);
  if (field == nullptr) {
    env->ExceptionClear();
    return false;
  }
  *value = env->GetIntField(object, field);
  return true;
}

// Calls one of the bitmap's private ()I lock methods.
int callLockMethod(JNIEnv* env, jobject jbitmap, const char* name) {
  jclass cls = env->GetObjectClass(jbitmap);
  jmethodID method = env->GetMethodID(cls, name, "()I");
  env->DeleteLocalRef(cls);
  if (method == nullptr) {
    env->ExceptionClear();
    return ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  }
  const jint result = env->CallIntMethod(jbitmap, method);
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    return ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  }
  return result;
}

}  // namespace

EXPORT int AndroidBitmap_getInfo(JNIEnv* env, jobject jbitmap, AndroidBitmapInfo* info) {
  if (info == nullptr || !isBitmap(env, jbitmap)) {
    return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  }
  jint width, height, rowBytes, format, flags;
  if (!intField(env, jbitmap, "mWidth", &width) || !intField(env, jbitmap, "mHeight", &height) ||
      !intField(env, jbitmap, "mRowBytes", &rowBytes) || !intField(env, jbitmap, "mFormat", &format) ||
      !intField(env, jbitmap, "mFlags", &flags)) {
    return ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  }
  info->width = static_cast<uint32_t>(width);
  info->height = static_cast<uint32_t>(height);
  info->stride = static_cast<uint32_t>(rowBytes);
  info->format = format;
  info->flags = static_cast<uint32_t>(flags);
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

EXPORT int AndroidBitmap_lockPixels(JNIEnv* env, jobject jbitmap, void** addrPtr) {
  if (!isBitmap(env, jbitmap)) {
    return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  }
  jclass cls = env->GetObjectClass(jbitmap);
  jfieldID bufferField = env->GetFieldID(cls, "mBuffer", "Ljava/nio/ByteBuffer;");
  env->DeleteLocalRef(cls);
  if (bufferField == nullptr) {
    env->ExceptionClear();
    return ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  }
  const int status = callLockMethod(env, jbitmap, "lockForNative");
  if (status < 0) {
    return status;
  }
  jobject buffer = env->GetObjectField(jbitmap, bufferField);
  void* address = buffer != nullptr ? env->GetDirectBufferAddress(buffer) : nullptr;
  env->DeleteLocalRef(buffer);
  if (address == nullptr) {
    callLockMethod(env, jbitmap, "unlockForNative");
    return ANDROID_BITMAP_RESULT_ALLOCATION_FAILED;
  }
  if (addrPtr != nullptr) {
    *addrPtr = address;
  }
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

EXPORT int AndroidBitmap_unlockPixels(JNIEnv* env, jobject jbitmap) {
  if (!isBitmap(env, jbitmap)) {
    return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  }
  return callLockMethod(env, jbitmap, "unlockForNative");
}
