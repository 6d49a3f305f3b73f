# SPDX-License-Identifier: Apache-2.0
# Android's arm64-v8a with clang and lld: ARMv8-A, API 21 and up (see
# android-common.cmake).
set(ANDROID_ABI arm64-v8a)
set(KESTRUNE_ANDROID_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/android-common.cmake)
