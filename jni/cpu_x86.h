// SPDX-License-Identifier: Apache-2.0
// Stateless x86 feature check: each call asks the CPU (cpuid) and the OS
// (xgetbv) again, so the library keeps no cached flags and runs nothing at
// load. What the registers mean is decided by one pure function,
// cpuX86Decode, which the tests feed with the registers of known CPUs.
#ifndef KESTRUNE_CPU_X86_H
#define KESTRUNE_CPU_X86_H

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <stdint.h>

namespace kestrune {

static const uint32_t kCpuid1EdxSse2 = 1u << 26;
static const uint32_t kCpuid1Ssse3 = 1u << 9;
static const uint32_t kCpuid1Osxsave = 1u << 27;
static const uint32_t kCpuid1Avx = 1u << 28;
// Both: the OS enables xgetbv and the CPU has AVX.
static const uint32_t kCpuid1OsAvx = kCpuid1Osxsave | kCpuid1Avx;
static const uint32_t kCpuid7Avx2 = 1u << 5;
static const uint32_t kCpuid7Avx512F = 1u << 16;
static const uint32_t kCpuid7Avx512Bw = 1u << 30;
static const uint32_t kCpuid7EcxAvx512Vnni = 1u << 11;
static const uint64_t kStateSseAvx = 0x6;   // XMM and YMM upper halves
static const uint64_t kStateAvx512 = 0xE6;  // plus opmask, ZMM_Hi256 and Hi16_ZMM

// The kernel families a CPU and its OS run.
struct CpuX86Features {
  bool sse2;
  bool ssse3;
  bool avx2;
  bool avx512bw;    // AVX-512 F and BW
  bool avx512vnni;  // AVX-512 F, BW and VNNI
};

// Decodes leaf 1 ECX and EDX, XCR0 and leaf 7 (subleaf 0) EBX and ECX.
// XCR0 counts only when leaf 1 reports OSXSAVE (without it xgetbv faults)
// and AVX. The AVX-512 families also need AVX2: code compiled for AVX-512
// may use it. They need no VL: the kernels use the 512-bit forms only.
static inline CpuX86Features cpuX86Decode(uint32_t leaf1Ecx, uint32_t leaf1Edx, uint64_t xcr0,
                                          uint32_t leaf7Ebx, uint32_t leaf7Ecx) {
  const bool avxState = (leaf1Ecx & kCpuid1OsAvx) == kCpuid1OsAvx && (xcr0 & kStateSseAvx) == kStateSseAvx;
  const bool zmmState = avxState && (xcr0 & kStateAvx512) == kStateAvx512;
  const uint32_t avx512 = kCpuid7Avx512F | kCpuid7Avx512Bw;

  CpuX86Features features;
  features.sse2 = (leaf1Edx & kCpuid1EdxSse2) != 0;
  features.ssse3 = (leaf1Ecx & kCpuid1Ssse3) != 0;
  features.avx2 = avxState && (leaf7Ebx & kCpuid7Avx2) != 0;
  features.avx512bw = features.avx2 && zmmState && (leaf7Ebx & avx512) == avx512;
  features.avx512vnni = features.avx512bw && (leaf7Ecx & kCpuid7EcxAvx512Vnni) != 0;
  return features;
}

struct CpuLeaf1 {
  uint32_t ecx;
  uint32_t edx;
};

static inline CpuLeaf1 cpuLeaf1() {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
#if defined(__x86_64__)
  // Every x86-64 CPU has leaf 1; asking for the highest leaf first would
  // cost one more cpuid, and each may trap to a hypervisor.
  __cpuid(1, eax, ebx, ecx, edx);
#else
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return CpuLeaf1{0, 0};
#endif
  return CpuLeaf1{ecx, edx};
}

// Leaf 7 exists on every CPU that reports AVX: AVX implies XSAVE, whose
// leaf 0xD lies beyond it.
struct CpuLeaf7 {
  uint32_t ebx;
  uint32_t ecx;
};

static inline CpuLeaf7 cpuLeaf7() {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid_count(7, 0, eax, ebx, ecx, edx);
  return CpuLeaf7{ebx, ecx};
}

// The register state the OS saves on context switch (XCR0).
static inline uint64_t cpuSavedState() {
  uint32_t lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (static_cast<uint64_t>(hi) << 32) | lo;
}

// This CPU's features from one leaf-1 query, xgetbv when it may be run,
// and leaf 7 only once the OS saves the AVX state: every family that
// leaf 7 reports needs it, and each cpuid may trap to a hypervisor.
static inline CpuX86Features cpuX86Features() {
  const CpuLeaf1 leaf1 = cpuLeaf1();
  const uint64_t xcr0 = (leaf1.ecx & kCpuid1OsAvx) == kCpuid1OsAvx ? cpuSavedState() : 0;
  CpuLeaf7 leaf7 = {0, 0};
  if ((xcr0 & kStateSseAvx) == kStateSseAvx) leaf7 = cpuLeaf7();
  return cpuX86Decode(leaf1.ecx, leaf1.edx, xcr0, leaf7.ebx, leaf7.ecx);
}

}  // namespace kestrune

#endif
#endif
