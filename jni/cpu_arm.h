// SPDX-License-Identifier: Apache-2.0
// Stateless AArch64 feature check: each call reads the process's auxiliary
// vector again, so the library keeps no cached flags and runs nothing at
// load. What the hardware-capability word means is decided by one pure
// function, cpuArmDecode, which the tests feed with the words of known
// cores (on every build: it is plain arithmetic).
//
// The library builds without the C library's headers (-nostdlibinc on
// Android), so the one function and the constants it needs are declared
// here; every arm64 libc has getauxval (bionic since API 18, below the
// first 64-bit level).
#ifndef KESTRUNE_CPU_ARM_H
#define KESTRUNE_CPU_ARM_H

#include <stdint.h>

#if defined(__aarch64__)
extern "C" unsigned long getauxval(unsigned long type);
#endif

namespace kestrune {

// Bits of Linux's AArch64 AT_HWCAP word.
static const uint64_t kHardwareCapDotProduct = uint64_t{1} << 20;  // HWCAP_ASIMDDP

// The kernel families a core runs beyond plain NEON.
struct CpuArmFeatures {
  bool dotProduct;  // ARMv8.2 dot products (udot): Cortex-A55, A75, A76 and later
};

static inline CpuArmFeatures cpuArmDecode(uint64_t hardwareCaps) {
  CpuArmFeatures features;
  features.dotProduct = (hardwareCaps & kHardwareCapDotProduct) != 0;
  return features;
}

#if defined(__aarch64__)

static const unsigned long kAuxvHardwareCaps = 16;  // AT_HWCAP

// This core's features, from one read of the auxiliary vector.
static inline CpuArmFeatures cpuArmFeatures() { return cpuArmDecode(getauxval(kAuxvHardwareCaps)); }

#endif

}  // namespace kestrune

#endif
