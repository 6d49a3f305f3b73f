# SPDX-License-Identifier: Apache-2.0
# Android's x86_64 with clang and lld: x86-64 with SSE4.2 and POPCNT, API 21
# and up (see android-common.cmake).
set(ANDROID_ABI x86_64)
set(KESTRUNE_ANDROID_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/android-common.cmake)
