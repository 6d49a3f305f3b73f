// SPDX-License-Identifier: Apache-2.0
// The kernels the self-test checks and times, taken from the library's own
// list (jni/effect_kernels.h), each with whether this CPU runs it.
#ifndef KESTRUNE_SELFTEST_KERNELS_H
#define KESTRUNE_SELFTEST_KERNELS_H

#include <stddef.h>
#include <stdint.h>

#include "effect_kernels.h"

struct SelftestKernel {
  const char* name;
  void (*row)(uint32_t* pixels, size_t count);
  bool runnable;
};

#define SELFTEST_COUNT_KERNEL(name, row, check) +1
const size_t kSelftestKernelCount = 0 KESTRUNE_EFFECT_KERNELS(SELFTEST_COUNT_KERNEL);
#undef SELFTEST_COUNT_KERNEL

// Every kernel of this build, with whether `cpu` runs it.
inline void selftestKernels(const kestrune::KernelCpuFeatures& cpu,
                            SelftestKernel kernels[kSelftestKernelCount]) {
  using namespace kestrune;
  (void)cpu;
  size_t count = 0;
#define SELFTEST_KERNEL_ENTRY(name, row, check) kernels[count++] = SelftestKernel{#name, row, (check)};
  KESTRUNE_EFFECT_KERNELS(SELFTEST_KERNEL_ENTRY)
#undef SELFTEST_KERNEL_ENTRY
}

#endif
