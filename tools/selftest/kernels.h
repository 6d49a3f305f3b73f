// SPDX-License-Identifier: Apache-2.0
// The kernels the self-test checks and times, each with the expression
// over this CPU's features that says whether it runs here, and the kernel
// the library's dispatcher takes. This is the one place that names them:
// the same list as tests/support/row_kernels.h, and the choice
// bestEffectKernel() in jni/effect.cpp makes.
#ifndef KESTRUNE_SELFTEST_KERNELS_H
#define KESTRUNE_SELFTEST_KERNELS_H

#include <stddef.h>
#include <stdint.h>

#include "cpu_arm.h"
#include "cpu_x86.h"
#include "effect_row.h"

// What the checks below read of the CPU, asked once.
struct SelftestCpu {
#if defined(__x86_64__) || defined(__i386__)
  bool sse2;
  CpuX86Features x86;
#endif
#if defined(__aarch64__)
  bool dotProduct;
#endif
  bool unused;  // keeps the record non-empty where there is nothing to ask
};

inline SelftestCpu selftestCpu() {
  SelftestCpu cpu = {};
#if defined(__x86_64__) || defined(__i386__)
  cpu.sse2 = cpuHasSse2();
  cpu.x86 = cpuX86Features();
#endif
#if defined(__aarch64__)
  cpu.dotProduct = cpuArmHasDotProduct();
#endif
  return cpu;
}

// X(name, row function, whether `cpu` runs it), in the order of
// tests/support/row_kernels.h.
#if defined(__x86_64__) || defined(__i386__)
#define SELFTEST_X86_KERNELS(X)                \
  X(Sse2, effectRowSse2, cpu.sse2)             \
  X(Ssse3, effectRowSsse3, cpu.x86.ssse3)      \
  X(Avx2, effectRowAvx2, cpu.x86.avx2)         \
  X(Avx512, effectRowAvx512, cpu.x86.avx512bw) \
  X(Avx512Vnni, effectRowAvx512Vnni, cpu.x86.avx512vnni)
#else
#define SELFTEST_X86_KERNELS(X)
#endif
#if defined(__ARM_NEON)
#define SELFTEST_NEON_KERNELS(X) X(Neon, effectRowNeon, true)
#else
#define SELFTEST_NEON_KERNELS(X)
#endif
#if defined(__aarch64__)
#define SELFTEST_DOT_KERNELS(X) X(NeonDot, effectRowNeonDot, cpu.dotProduct)
#else
#define SELFTEST_DOT_KERNELS(X)
#endif
#define SELFTEST_KERNELS(X)          \
  X(Scalar, effectRowScalar, true)   \
  X(Integer, effectRowInteger, true) \
  SELFTEST_X86_KERNELS(X)            \
  SELFTEST_NEON_KERNELS(X)           \
  SELFTEST_DOT_KERNELS(X)

struct SelftestKernel {
  const char* name;
  void (*row)(uint32_t* pixels, size_t count);
  bool runnable;
};

#define SELFTEST_COUNT_KERNEL(name, row, check) +1
const size_t kSelftestKernelCount = 0 SELFTEST_KERNELS(SELFTEST_COUNT_KERNEL);
#undef SELFTEST_COUNT_KERNEL

// Every kernel of this build, with whether `cpu` runs it.
inline void selftestKernels(const SelftestCpu& cpu, SelftestKernel kernels[kSelftestKernelCount]) {
  (void)cpu;
  size_t count = 0;
#define SELFTEST_KERNEL_ENTRY(name, row, check) kernels[count++] = SelftestKernel{#name, row, (check)};
  SELFTEST_KERNELS(SELFTEST_KERNEL_ENTRY)
#undef SELFTEST_KERNEL_ENTRY
}

// The name of the kernel effectPixels runs on `cpu`: bestEffectKernel()'s
// choice, restated (the library keeps it to itself).
inline const char* dispatchedKernel(const SelftestCpu& cpu) {
  (void)cpu;
#if defined(__x86_64__) || defined(__i386__)
  switch (cpuX86LevelOf(cpu.x86)) {
    case kCpuX86Avx512Vnni:
      return "Avx512Vnni";
    case kCpuX86Avx512Bw:
      return "Avx512";
    case kCpuX86Avx2:
      return "Avx2";
    case kCpuX86Ssse3:
      return "Ssse3";
    case kCpuX86Baseline:
      break;
  }
  return cpu.sse2 ? "Sse2" : "Scalar";
#elif defined(__aarch64__)
  return cpu.dotProduct ? "NeonDot" : "Neon";
#elif defined(__ARM_NEON)
  return "Neon";
#elif defined(__arm__)
  return "Integer";
#else
  return "Scalar";
#endif
}

#endif
