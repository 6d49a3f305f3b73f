// SPDX-License-Identifier: Apache-2.0
/* A shared object named libc.so that needs the C library (libc.so.6).
 * An Android library may list bionic's libc.so in NEEDED; under glibc,
 * libc.so is a linker script, so this stands in for it next to the
 * platform doubles. glibc itself provides the C library functions the
 * Android library imports, __stack_chk_fail among them, and on 32-bit ARM,
 * arm64 and riscv64 its loader exports the stack protector's canary,
 * __stack_chk_guard, as bionic does. glibc for i386 keeps its canary only
 * in the thread's TLS, while bionic also exports the global one that x86
 * code for API levels below 17 reads: this double defines it there. */
#if defined(__i386__)
#include <stdint.h>

/* Any value but zero, as bionic fills it from AT_RANDOM at start-up. */
uintptr_t __stack_chk_guard = 0x6b3a91f5u;
#endif
