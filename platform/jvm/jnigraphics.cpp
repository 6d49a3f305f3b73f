// SPDX-License-Identifier: Apache-2.0
// Host libjnigraphics: the native bitmap interface over the host stand-in of
// android.graphics.Bitmap, whose pixel memory is a direct ByteBuffer.
#include <android/bitmap.h>
#include <jni.h>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The class, fields and methods the functions use, looked up once per
// process (the stand-in's own state, so that a call costs what the JNI
// calls themselves cost, not their lookups): null when the JVM has no
// such class or members.
struct BitmapClass {
  jclass cls;
  jfieldID width, height, rowBytes, format, flags, buffer;
  jmethodID lock, unlock;
};

const BitmapClass* bitmapClass(JNIEnv* env) {
  static const BitmapClass found = [env] {
    BitmapClass c = {};
    jclass local = env->FindClass("android/graphics/Bitmap");
    if (local == nullptr) {
      env->ExceptionClear();
      return c;
    }
    c.width = env->GetFieldID(local, "mWidth", "I");
    c.height = env->GetFieldID(local, "mHeight", "I");
    c.rowBytes = env->GetFieldID(local, "mRowBytes", "I");
    c.format = env->GetFieldID(local, "mFormat", "I");
    c.flags = env->GetFieldID(local, "mFlags", "I");
    c.buffer = env->GetFieldID(local, "mBuffer", "Ljava/nio/ByteBuffer;");
    c.lock = env->GetMethodID(local, "lockForNative", "()I");
    c.unlock = env->GetMethodID(local, "unlockForNative", "()I");
    if (env->ExceptionCheck() || !c.width || !c.height || !c.rowBytes || !c.format || !c.flags || !c.buffer ||
        !c.lock || !c.unlock) {
      env->ExceptionClear();
      env->DeleteLocalRef(local);
      return BitmapClass{};
    }
    c.cls = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return c;
  }();
  return found.cls != nullptr ? &found : nullptr;
}

// The stand-in's class, when jbitmap is one of its bitmaps.
const BitmapClass* classOf(JNIEnv* env, jobject jbitmap) {
  if (env == nullptr || jbitmap == nullptr) {
    return nullptr;
  }
  const BitmapClass* c = bitmapClass(env);
  return c != nullptr && env->IsInstanceOf(jbitmap, c->cls) ? c : nullptr;
}

// Calls one of the bitmap's private ()I lock methods.
int callLockMethod(JNIEnv* env, jobject jbitmap, jmethodID method) {
  const jint result = env->CallIntMethod(jbitmap, method);
  if (env->ExceptionCheck()) {
    env->ExceptionClear();
    return ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  }
  return result;
}

}  // namespace

EXPORT int AndroidBitmap_getInfo(JNIEnv* env, jobject jbitmap, AndroidBitmapInfo* info) {
  const BitmapClass* c = classOf(env, jbitmap);
  if (info == nullptr || c == nullptr) {
    return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  }
  info->width = static_cast<uint32_t>(env->GetIntField(jbitmap, c->width));
  info->height = static_cast<uint32_t>(env->GetIntField(jbitmap, c->height));
  info->stride = static_cast<uint32_t>(env->GetIntField(jbitmap, c->rowBytes));
  info->format = env->GetIntField(jbitmap, c->format);
  info->flags = static_cast<uint32_t>(env->GetIntField(jbitmap, c->flags));
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

EXPORT int AndroidBitmap_lockPixels(JNIEnv* env, jobject jbitmap, void** addrPtr) {
  const BitmapClass* c = classOf(env, jbitmap);
  if (c == nullptr) {
    return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  }
  const int status = callLockMethod(env, jbitmap, c->lock);
  if (status < 0) {
    return status;
  }
  jobject buffer = env->GetObjectField(jbitmap, c->buffer);
  void* address = buffer != nullptr ? env->GetDirectBufferAddress(buffer) : nullptr;
  env->DeleteLocalRef(buffer);
  if (address == nullptr) {
    callLockMethod(env, jbitmap, c->unlock);
    return ANDROID_BITMAP_RESULT_ALLOCATION_FAILED;
  }
  if (addrPtr != nullptr) {
    *addrPtr = address;
  }
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

EXPORT int AndroidBitmap_unlockPixels(JNIEnv* env, jobject jbitmap) {
  const BitmapClass* c = classOf(env, jbitmap);
  if (c == nullptr) {
    return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  }
  return callLockMethod(env, jbitmap, c->unlock);
}
