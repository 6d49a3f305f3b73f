# SPDX-License-Identifier: Apache-2.0
# RV64GC, 64-bit: Debian's riscv64, for the program that loads and tests the
# Android riscv64 library (scripts/android-test.sh builds only that
# program here; the ELF checks have no Linux riscv64 kind).
set(KESTRUNE_CROSS_TRIPLE riscv64-linux-gnu)
set(KESTRUNE_CROSS_PROCESSOR riscv64)
set(KESTRUNE_CROSS_FLAGS "-march=rv64gc")
set(KESTRUNE_CROSS_QEMU qemu-riscv64)
# RVA22 with the vector extension, what Android's riscv64 ABI asks for.
set(KESTRUNE_CROSS_QEMU_CPU rv64,v=true,vext_spec=v1.0,vlen=128,zba=true,zbb=true,zbs=true)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross-common.cmake)
