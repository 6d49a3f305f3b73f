// SPDX-License-Identifier: Apache-2.0
// The AArch64 feature decoding on the hardware-capability words (Linux's
// AT_HWCAP) of known cores and of words that hold neighbouring bits, on
// every build; on arm64 also the kernel each word is given, and the live
// decoding against whether this core executes a dot product at all.
#include "cpu_arm.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>

#if defined(__aarch64__)
#include <setjmp.h>
#include <signal.h>

#include "effect_kernels.h"
#include "row_kernels.h"
#endif

using namespace kestrune;

namespace {

// Bits of the AArch64 AT_HWCAP word (Linux, arch/arm64 uapi hwcap.h).
const uint64_t kFp = 1u << 0;
const uint64_t kAsimd = 1u << 1;
const uint64_t kEvtstrm = 1u << 2;
const uint64_t kAes = 1u << 3;
const uint64_t kPmull = 1u << 4;
const uint64_t kSha1 = 1u << 5;
const uint64_t kSha2 = 1u << 6;
const uint64_t kCrc32 = 1u << 7;
const uint64_t kAtomics = 1u << 8;
const uint64_t kFphp = 1u << 9;
const uint64_t kAsimdhp = 1u << 10;
const uint64_t kCpuid = 1u << 11;
const uint64_t kAsimdrdm = 1u << 12;
const uint64_t kJscvt = 1u << 13;
const uint64_t kFcma = 1u << 14;
const uint64_t kLrcpc = 1u << 15;
const uint64_t kDcpop = 1u << 16;
const uint64_t kSha3 = 1u << 17;
const uint64_t kSm3 = 1u << 18;
const uint64_t kSm4 = 1u << 19;
const uint64_t kAsimddp = 1u << 20;
const uint64_t kSha512 = 1u << 21;
const uint64_t kSve = 1u << 22;

const uint64_t kCortexA53 = kFp | kAsimd | kEvtstrm | kAes | kPmull | kSha1 | kSha2 | kCrc32 | kCpuid;
const uint64_t kCortexA55 = kCortexA53 | kAtomics | kFphp | kAsimdhp | kAsimdrdm | kLrcpc | kDcpop | kAsimddp;

struct CoreProfile {
  const char* name;
  uint64_t hardwareCaps;
  bool dotProduct;
};

const CoreProfile kProfiles[] = {
    {"nothing", 0, false},
    {"Cortex-A53 (ARMv8.0)", kCortexA53, false},
    {"Cortex-A55 and A76 (ARMv8.2, dot products, no SM4)", kCortexA55, true},
    {"SM3 and SM4 without dot products", kCortexA53 | kSm3 | kSm4, false},
    {"Neoverse V1 (SHA3, SM4, SVE and dot products)",
     kCortexA55 | kJscvt | kFcma | kSha3 | kSm3 | kSm4 | kSha512 | kSve, true},
    {"dot products alone", kAsimddp, true},
    {"every bit but the dot products", ~kAsimddp, false},
    {"every bit", ~uint64_t{0}, true},
};

TEST(CpuArmDecode, KnownCoresGiveTheirFeatures) {
  for (const CoreProfile& p : kProfiles) {
    const CpuArmFeatures f = cpuArmDecode(p.hardwareCaps);
    EXPECT_EQ(f.dotProduct, p.dotProduct) << p.name;
#if defined(__aarch64__)
    EXPECT_STREQ(effectKernelName(effectKernelFor(f)), p.dotProduct ? "NeonDot" : "Neon") << p.name;
#endif
  }
}

#if defined(__aarch64__)

sigjmp_buf illegalInstructionJump;

void onIllegalInstruction(int) { siglongjmp(illegalInstructionJump, 1); }

// Whether this core executes udot, asked of the instruction itself.
bool udotRuns() {
  struct sigaction trap = {};
  trap.sa_handler = onIllegalInstruction;
  sigemptyset(&trap.sa_mask);
  struct sigaction previous = {};
  sigaction(SIGILL, &trap, &previous);
  volatile bool runs = false;
  if (sigsetjmp(illegalInstructionJump, 1) == 0) {
    // udot v0.4s, v1.16b, v2.16b, encoded so that the assembler needs no
    // dot-product option.
    __asm__ volatile(".inst 0x6e829420" ::: "v0");
    runs = true;
  }
  sigaction(SIGILL, &previous, nullptr);
  return runs;
}

// The word this process reads, decoded, against the instruction: under
// emulation (a Cortex-A53 without dot products, a Cortex-A76 with them
// and without SM4, and qemu's max) this covers what the table cannot:
// which auxiliary-vector entry holds the word.
TEST(CpuArmLive, DotProductsAsReportedAreTheOnesThatRun) {
  const bool runs = udotRuns();
  const CpuArmFeatures f = cpuArmFeatures();
  EXPECT_EQ(f.dotProduct, runs);
  const char* kernel = effectKernelName(effectKernelFor(kernelCpuFeatures()));
  EXPECT_STREQ(kernel, runs ? "NeonDot" : "Neon");
  printf("this CPU: AT_HWCAP 0x%lx, udot runs %d: effectPixels runs %s\n", getauxval(kAuxvHardwareCaps), runs,
         kernel);
}

#endif

}  // namespace
