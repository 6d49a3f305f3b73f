# SPDX-License-Identifier: Apache-2.0
# ndk-build settings for libkestrune.so; see Android.mk.
#
# The ABIs current NDKs build, at API level 21: the lowest level NDK r26
# and later accept, and the first with 64-bit ABIs. Gradle replaces both
# settings with the app's minSdk and abiFilters. armeabi comes from
# scripts/dist.sh: no current NDK builds it.
APP_PLATFORM := android-21
APP_ABI := armeabi-v7a arm64-v8a x86 x86_64
# The library uses no C++ runtime at all.
APP_STL := none
APP_OPTIM := release
