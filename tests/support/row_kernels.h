// SPDX-License-Identifier: Apache-2.0
// The check core's walk of the kernel list (tests/core/check_kernels.h) as
// values that the kernel tests, the transform fuzzer and the benchmark
// iterate over: each kernel's name, row and whether this CPU runs it; and
// the line that says so in every run.
#ifndef KESTRUNE_TESTS_ROW_KERNELS_H
#define KESTRUNE_TESTS_ROW_KERNELS_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <ostream>
#include <string>
#include <vector>

#include "check_kernels.h"

typedef kestrune::checks::CheckKernel RowKernel;

namespace kestrune {
namespace checks {

// GoogleTest prints a kernel parameter by its name.
inline void PrintTo(const CheckKernel& kernel, std::ostream* out) { *out << kernel.name; }

}  // namespace checks
}  // namespace kestrune

// Every kernel of this build in the list's order, with its check applied
// to `cpu`.
inline std::vector<RowKernel> rowKernels(const kestrune::KernelCpuFeatures& cpu) {
  RowKernel kernels[kestrune::checks::kCheckKernelCount];
  kestrune::checks::checkKernels(cpu, kernels);
  return std::vector<RowKernel>(kernels, kernels + kestrune::checks::kCheckKernelCount);
}

// One line, in the kernel tests and the transform fuzzer alike, that the
// test stages gather into their table: which kernels this CPU runs, which
// it skips, and the one effectPixels takes (on every image it asks the
// CPU for; the kernel tests' "Dispatched" checks the smaller ones too).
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
