# SPDX-License-Identifier: Apache-2.0
# Android's riscv64 with clang and lld: RVA22 with the vector extension, API 35
# and up (see android-common.cmake).
set(ANDROID_ABI riscv64)
set(KESTRUNE_ANDROID_PROCESSOR riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/android-common.cmake)
