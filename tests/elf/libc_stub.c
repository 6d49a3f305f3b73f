/* SPDX-License-Identifier: Apache-2.0 */
/* A C library that only satisfies the linker for the stack protector's
 * handler, named and versioned by its link (SONAME, version script): a
 * desktop's libc.so.6 with GLIBC_2.17, or bionic's libc.so with one of its
 * versions. Never loaded. */
void __stack_chk_fail(void) {}
