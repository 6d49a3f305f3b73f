# SPDX-License-Identifier: Apache-2.0
# Android's armeabi with clang and lld: ARMv5TE, soft float, Thumb unless
# ANDROID_ARM_MODE=arm, API 8 and up (see android-common.cmake).
set(ANDROID_ABI armeabi)
set(KESTRUNE_ANDROID_PROCESSOR armv5te)
include(${CMAKE_CURRENT_LIST_DIR}/android-common.cmake)
