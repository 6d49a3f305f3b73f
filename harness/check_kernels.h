// SPDX-License-Identifier: Apache-2.0
// The one walk of the kernel list (jni/effect_kernels.h) for everything
// that checks or times the kernels: the GoogleTest runners, the fuzzers,
// the benchmark and the on-device self-test. Freestanding, like the rest
// of the check core.
#ifndef KESTRUNE_CHECK_KERNELS_H
#define KESTRUNE_CHECK_KERNELS_H

#include <stddef.h>
#include <stdint.h>

#include "effect.h"
#include "effect_kernels.h"

namespace kestrune {
namespace checks {

typedef void (*RowFunction)(uint32_t* pixels, size_t count);

struct CheckKernel {
  const char* name;
  RowFunction row;
  bool runnable;  // this CPU runs it
  EffectKernel kernel;
};

#define KESTRUNE_COUNT_KERNEL(name, row, check) +1
const size_t kCheckKernelCount = 0 KESTRUNE_EFFECT_KERNELS(KESTRUNE_COUNT_KERNEL);
#undef KESTRUNE_COUNT_KERNEL

// Every kernel of this build in the list's order, each with its check
// applied to `cpu`.
inline void checkKernels(const KernelCpuFeatures& cpu, CheckKernel kernels[kCheckKernelCount]) {
  (void)cpu;  // unread where no check asks the CPU
  size_t count = 0;
#define KESTRUNE_CHECK_KERNEL(name, row, check) \
  kernels[count++] = CheckKernel{#name, row, (check), kKernel##name};
  KESTRUNE_EFFECT_KERNELS(KESTRUNE_CHECK_KERNEL)
#undef KESTRUNE_CHECK_KERNEL
}

// effectPixels over one row of `count` words, with its own choice of
// kernel: the row form of the dispatcher, checked like a kernel.
inline void dispatchedRow(uint32_t* pixels, size_t count) {
  effectPixels(pixels, static_cast<uint32_t>(count), count == 0 ? 0 : 1);
}

// The dispatcher as a kernel under the given name; `kernel` is its choice
// for this CPU on images of every size the library asks the CPU about.
inline CheckKernel dispatchedKernel(const char* name) {
  return CheckKernel{name, dispatchedRow, true, effectKernelFor(kernelCpuFeatures())};
}

}  // namespace checks
}  // namespace kestrune

#endif
