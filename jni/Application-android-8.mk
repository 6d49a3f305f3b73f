# SPDX-License-Identifier: Apache-2.0
# The oldest set the library is written for: armeabi (ARMv5TE) and
# armeabi-v7a at API level 8 (Android 2.2). It is not one an NDK builds:
#
# - Only NDKs up to r10e/r11c had android-8 sysroots, and NDK r17 removed
#   armeabi altogether.
# - Those NDKs' compilers predate C++17, which the build asks for
#   (-std=c++17), and AVX-512 VNNI, which an x86 kernel is compiled for.
# - x86 began at android-9 and the 64-bit ABIs at android-21, so the set
#   has neither.
#
# armeabi at API level 8 is built by this project's own Android toolchain
# instead: scripts/dist.sh writes dist/jniLibs/armeabi/libkestrune.so.
# This file records the set; an old NDK given it
#   ndk-build NDK_APPLICATION_MK=jni/Application-android-8.mk
# cannot compile the sources as they are built (-std=c++17).
APP_PLATFORM := android-8
APP_ABI := armeabi armeabi-v7a
APP_STL := none
APP_OPTIM := release
