// SPDX-License-Identifier: Apache-2.0
// The kernel list (jni/effect_kernels.h) walked into values that the
// kernel tests, the transform fuzzer and the benchmark iterate over: each
// kernel's name, row and whether this CPU runs it; and the line that says
// so in every run.
#ifndef KESTRUNE_TESTS_ROW_KERNELS_H
#define KESTRUNE_TESTS_ROW_KERNELS_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <ostream>
#include <string>
#include <vector>

#include "effect_kernels.h"

struct RowKernel {
  const char* name;
  void (*row)(uint32_t* pixels, size_t count);
  bool runnable;
  kestrune::EffectKernel kernel;
};

// GoogleTest prints a kernel parameter by its name.
inline void PrintTo(const RowKernel& kernel, std::ostream* out) { *out << kernel.name; }

// Every kernel of this build in the list's order, with its check applied
// to `cpu`.
inline std::vector<RowKernel> rowKernels(const kestrune::KernelCpuFeatures& cpu) {
  using namespace kestrune;
  (void)cpu;  // unread where no check asks the CPU
  return {
#define KESTRUNE_ROW_KERNEL(name, row, check) RowKernel{#name, row, (check), kKernel##name},
      KESTRUNE_EFFECT_KERNELS(KESTRUNE_ROW_KERNEL)
#undef KESTRUNE_ROW_KERNEL
  };
}

// One line, in the kernel tests and the transform fuzzer alike, that the
// test stages gather into their table: which kernels this CPU runs, which
// it skips, and the one effectPixels takes.
inline void printKernelReport(const std::vector<RowKernel>& kernels) {
  using namespace kestrune;
  std::string ran;
  std::string skipped;
  for (const RowKernel& kernel : kernels) (kernel.runnable ? ran : skipped) += std::string(" ") + kernel.name;
  printf("kernels run on this CPU:%s; skipped:%s; effectPixels runs %s\n", ran.c_str(),
         skipped.empty() ? " none" : skipped.c_str(), effectKernelName(effectKernelFor(kernelCpuFeatures())));
  fflush(stdout);
}

#endif
