// SPDX-License-Identifier: Apache-2.0
// Every row kernel this build has, each with the check that says whether
// this CPU runs it: the one list that the kernel tests and the transform
// fuzzer walk.
#ifndef KESTRUNE_TESTS_ROW_KERNELS_H
#define KESTRUNE_TESTS_ROW_KERNELS_H

#include <stddef.h>
#include <stdint.h>

#include "effect_row.h"

#if defined(__x86_64__) || defined(__i386__)
#include "cpu_x86.h"
#endif
#if defined(__aarch64__)
#include "cpu_arm.h"
#endif

struct RowKernel {
  const char* name;
  void (*row)(uint32_t* pixels, size_t count);
  bool (*runnable)();
};

inline bool alwaysRunnable() { return true; }

const RowKernel kRowKernels[] = {
    {"Scalar", effectRowScalar, alwaysRunnable},
    {"Integer", effectRowInteger, alwaysRunnable},
#if defined(__x86_64__) || defined(__i386__)
    {"Sse2", effectRowSse2, cpuHasSse2},
    {"Ssse3", effectRowSsse3, cpuHasSsse3},
    {"Avx2", effectRowAvx2, cpuHasAvx2},
    {"Avx512", effectRowAvx512, cpuHasAvx512Bw},
    {"Avx512Vnni", effectRowAvx512Vnni, cpuHasAvx512Vnni},
#endif
#if defined(__ARM_NEON)
    {"Neon", effectRowNeon, alwaysRunnable},
#endif
#if defined(__aarch64__)
    {"NeonDot", effectRowNeonDot, cpuArmHasDotProduct},
#endif
};

#endif
