// SPDX-License-Identifier: Apache-2.0
// The kernels the self-test checks and times: the check core's walk of the
// library's own list (tests/core/check_kernels.h), each with whether this
// CPU runs it.
#ifndef KESTRUNE_SELFTEST_KERNELS_H
#define KESTRUNE_SELFTEST_KERNELS_H

#include <stddef.h>

#include "check_kernels.h"

typedef kestrune::checks::CheckKernel SelftestKernel;
const size_t kSelftestKernelCount = kestrune::checks::kCheckKernelCount;

// Every kernel of this build, with whether `cpu` runs it.
inline void selftestKernels(const kestrune::KernelCpuFeatures& cpu,
                            SelftestKernel kernels[kSelftestKernelCount]) {
  kestrune::checks::checkKernels(cpu, kernels);
}

#endif
