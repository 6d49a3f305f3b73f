// SPDX-License-Identifier: Apache-2.0
/* Link-time stand-in of the NDK's crtend_so.o, which the compiler driver
 * puts last in every shared library it links unless told -nostartfiles.
 * Bionic's holds no code or data, only the note that the stack need not be
 * executable, which the compiler writes into every object it makes. */
typedef int kestrune_crtend_so_is_empty;
