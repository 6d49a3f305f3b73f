// SPDX-License-Identifier: Apache-2.0
// The AVX-VNNI kernel's steps with its dot product emulated in AVX2: a row
// for the kernel tests only, never in the library's kernel list.
#ifndef KESTRUNE_TESTS_EFFECT_AVXVNNI_EMULATED_H
#define KESTRUNE_TESTS_EFFECT_AVXVNNI_EMULATED_H

#include <stddef.h>
#include <stdint.h>

#if defined(__x86_64__) || defined(__i386__)
namespace kestrune {
// Needs AVX2 and FMA.
void effectRowAvxVnniEmulated(uint32_t* pixels, size_t count);
}  // namespace kestrune
#endif

#endif
