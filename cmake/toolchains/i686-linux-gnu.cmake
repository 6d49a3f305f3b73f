# SPDX-License-Identifier: Apache-2.0
# i686 with SSSE3 and SSE floating point, 32-bit: like Android's x86 ABI.
set(KESTRUNE_CROSS_TRIPLE i686-linux-gnu)
set(KESTRUNE_CROSS_PROCESSOR i686)
set(KESTRUNE_CROSS_FLAGS "-march=i686 -mssse3 -mfpmath=sse")
set(KESTRUNE_CROSS_QEMU qemu-i386)
# Atom N270: SSSE3, no SSE4 or AVX, the oldest CPU the ABI allows.
set(KESTRUNE_CROSS_QEMU_CPU n270)
# The kernel tests run once more on the widest CPU qemu emulates (AVX2; its
# TCG has no AVX-512), so the dispatcher's AVX2 branch runs too.
set(KESTRUNE_CROSS_QEMU_WIDE_CPU max)
# The ELF checks' Linux kind (Debian's name); "x86" is the Android ABI.
set(KESTRUNE_TARGET_KIND i386)
# qemu-i386 7.2 hangs in pthread_create of dynamically linked programs
# (glibc 2.36); statically linked ones run threads fine. The native tests
# are linked this way (tests/native); the library stays a shared object,
# and the test that loads it is dynamic and skips its threads.
set(KESTRUNE_STATIC_TEST_PROGRAMS ON)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
