// SPDX-License-Identifier: Apache-2.0
/* An empty shared object named libc.so that needs the C library (libc.so.6).
 * An Android library may list bionic's libc.so in NEEDED; under glibc,
 * libc.so is a linker script, so this stands in for it next to the
 * platform doubles. It defines nothing: glibc itself provides any C
 * library function the Android library imports. */
