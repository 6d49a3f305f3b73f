# SPDX-License-Identifier: Apache-2.0
# ARMv8-A, 64-bit: like Android's arm64-v8a.
set(KESTRUNE_CROSS_TRIPLE aarch64-linux-gnu)
set(KESTRUNE_CROSS_PROCESSOR aarch64)
set(KESTRUNE_CROSS_FLAGS "")
set(KESTRUNE_CROSS_QEMU qemu-aarch64)
# Cortex-A53: plain ARMv8.0-A, no dot products.
set(KESTRUNE_CROSS_QEMU_CPU cortex-a53)
# The kernel tests run once more on qemu's widest CPU, which has the dot
# products, so the dispatcher's other branch runs too.
set(KESTRUNE_CROSS_QEMU_WIDE_CPU max)
set(KESTRUNE_TARGET_KIND arm64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
