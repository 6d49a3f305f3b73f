# ndk-build settings for libkestrune.so; see Android.mk.
#
# android-8 and armeabi match the oldest devices the library is written for.
# Current NDKs have dropped both (armeabi since r17, and the lowest API level
# they accept is far above 8); building them needs an old NDK, and with a
# current one set APP_PLATFORM to its minimum and leave armeabi out of
# APP_ABI. 64-bit ABIs are always built for API 21 or later.
APP_PLATFORM := android-8
APP_ABI := armeabi armeabi-v7a arm64-v8a x86 x86_64
# The library uses no C++ runtime at all.
APP_STL := none
APP_OPTIM := release
