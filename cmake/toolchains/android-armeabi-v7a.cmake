# SPDX-License-Identifier: Apache-2.0
# Android's armeabi-v7a with clang and lld: ARMv7-A, softfp, NEON unless
# ANDROID_ARM_NEON=OFF, Thumb unless ANDROID_ARM_MODE=arm, API 16 and up
# (see android-common.cmake).
set(ANDROID_ABI armeabi-v7a)
set(KESTRUNE_ANDROID_PROCESSOR armv7-a)
include(${CMAKE_CURRENT_LIST_DIR}/android-common.cmake)
