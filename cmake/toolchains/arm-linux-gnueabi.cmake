# SPDX-License-Identifier: Apache-2.0
# ARMv5TE, soft float, ARM state: the closest Linux target to Android's
# armeabi ABI (API 8 devices).
set(KESTRUNE_CROSS_TRIPLE arm-linux-gnueabi)
set(KESTRUNE_CROSS_PROCESSOR arm)
set(KESTRUNE_CROSS_FLAGS "-march=armv5te -mfloat-abi=soft -marm")
set(KESTRUNE_CROSS_QEMU qemu-arm)
# ARM926EJ-S: ARMv5TEJ, no VFP.
set(KESTRUNE_CROSS_QEMU_CPU arm926)
set(KESTRUNE_TARGET_KIND armel)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
