# SPDX-License-Identifier: Apache-2.0
# ARMv7-A with NEON, hard float: like Android's armeabi-v7a (whose calling
# convention is softfp; the code generated for the effect is the same
# VFP arithmetic).
set(KESTRUNE_CROSS_TRIPLE arm-linux-gnueabihf)
set(KESTRUNE_CROSS_PROCESSOR armv7-a)
set(KESTRUNE_CROSS_FLAGS "-march=armv7-a -mfpu=neon -mfloat-abi=hard")
set(KESTRUNE_CROSS_QEMU qemu-arm)
# Cortex-A8: ARMv7-A with VFPv3 and NEON.
set(KESTRUNE_CROSS_QEMU_CPU cortex-a8)
set(KESTRUNE_TARGET_KIND armhf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
