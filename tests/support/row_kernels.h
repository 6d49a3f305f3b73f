// SPDX-License-Identifier: Apache-2.0
// The kernel list (jni/effect_kernels.h) walked into values that the
// kernel tests, the transform fuzzer and the benchmark iterate over: each
// kernel's name, row and whether this CPU runs it.
#ifndef KESTRUNE_TESTS_ROW_KERNELS_H
#define KESTRUNE_TESTS_ROW_KERNELS_H

#include <stddef.h>
#include <stdint.h>

#include <ostream>
#include <vector>

#include "effect_kernels.h"

struct RowKernel {
  const char* name;
  void (*row)(uint32_t* pixels, size_t count);
  bool runnable;
  EffectKernel kernel;
};

// GoogleTest prints a kernel parameter by its name.
inline void PrintTo(const RowKernel& kernel, std::ostream* out) { *out << kernel.name; }

// Every kernel of this build in the list's order, with its check applied
// to `cpu`.
inline std::vector<RowKernel> rowKernels(const KernelCpuFeatures& cpu) {
  (void)cpu;  // unread where no check asks the CPU
  return {
#define KESTRUNE_ROW_KERNEL(name, row, check) RowKernel{#name, row, (check), kKernel##name},
      KESTRUNE_EFFECT_KERNELS(KESTRUNE_ROW_KERNEL)
#undef KESTRUNE_ROW_KERNEL
  };
}

// The name of a kernel of this build.
inline const char* rowKernelName(EffectKernel kernel) {
  for (const RowKernel& entry : rowKernels(KernelCpuFeatures())) {
    if (entry.kernel == kernel) return entry.name;
  }
  return "?";
}

#endif
