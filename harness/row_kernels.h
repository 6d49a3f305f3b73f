// SPDX-License-Identifier: Apache-2.0
// The check core's walk of the kernel list (check_kernels.h) as
// values that the kernel tests, the transform fuzzer and the benchmark
// iterate over: each kernel's name, row and whether this CPU runs it; and
// the line that says so in every run.
#ifndef KESTRUNE_HARNESS_ROW_KERNELS_H
#define KESTRUNE_HARNESS_ROW_KERNELS_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <ostream>
#include <string>
#include <vector>

#include "check_kernels.h"

namespace kestrune {
namespace checks {

// GoogleTest prints a kernel parameter by its name.
inline void PrintTo(const CheckKernel& kernel, std::ostream* out) { *out << kernel.name; }

}  // namespace checks
}  // namespace kestrune

// Every kernel of this build in the list's order, with its check applied
// to `cpu`.
inline std::vector<kestrune::checks::CheckKernel> rowKernels(const kestrune::KernelCpuFeatures& cpu) {
  kestrune::checks::CheckKernel kernels[kestrune::checks::kCheckKernelCount];
  kestrune::checks::checkKernels(cpu, kernels);
  return std::vector<kestrune::checks::CheckKernel>(kernels, kernels + kestrune::checks::kCheckKernelCount);
}

// One line, in the kernel tests and the transform fuzzer alike, that the
// test stages gather into their table: which kernels this CPU runs, which
// it skips, and the one effectPixels takes (on every image it asks the
// CPU for; the kernel tests' "Dispatched" checks the smaller ones too).
inline void printKernelReport(const std::vector<kestrune::checks::CheckKernel>& kernels) {
  using namespace kestrune;
  std::string ran;
  std::string skipped;
  for (const kestrune::checks::CheckKernel& kernel : kernels)
    (kernel.runnable ? ran : skipped) += std::string(" ") + kernel.name;
  printf("kernels run on this CPU:%s; skipped:%s; effectPixels runs %s\n", ran.c_str(),
         skipped.empty() ? " none" : skipped.c_str(), effectKernelName(effectKernelFor(kernelCpuFeatures())));
  fflush(stdout);
}

#endif
