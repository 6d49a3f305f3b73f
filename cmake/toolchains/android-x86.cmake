# SPDX-License-Identifier: Apache-2.0
# Android's x86 with clang and lld: i686 with SSSE3, API 16 and up (see
# android-common.cmake).
set(ANDROID_ABI x86)
set(KESTRUNE_ANDROID_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/android-common.cmake)
