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
static const uint32_t kCpuid1Fma = 1u << 12;
static const uint32_t kCpuid1Osxsave = 1u << 27;
static const uint32_t kCpuid1Avx = 1u << 28;
// Both: the OS enables xgetbv and the CPU has AVX.
static const uint32_t kCpuid1OsAvx = kCpuid1Osxsave | kCpuid1Avx;
static const uint32_t kCpuid7Avx2 = 1u << 5;
static const uint32_t kCpuid7Avx512F = 1u << 16;
static const uint32_t kCpuid7Avx512Bw = 1u << 30;
static const uint32_t kCpuid7EcxAvx512Vnni = 1u << 11;
static const uint32_t kCpuid7Subleaf1EaxAvxVnni = 1u << 4;
static const uint64_t kStateSseAvx = 0x6;   // XMM and YMM upper halves
static const uint64_t kStateAvx512 = 0xE6;  // plus opmask, ZMM_Hi256 and Hi16_ZMM

// The kernel families a CPU and its OS run, one list that the record and
// whatever walks its fields (the decode tests, the self-test) are made from.
#define KESTRUNE_CPU_X86_FEATURES(X)         \
  X(sse2)                                    \
  X(ssse3)                                   \
  X(avx2)                                    \
  X(avx512bw)   /* AVX-512 F and BW */       \
  X(avx512vnni) /* AVX-512 F, BW and VNNI */ \
  X(avxVnni)    /* AVX2, FMA and AVX-VNNI, where no AVX-512 row runs */

struct CpuX86Features {
#define KESTRUNE_CPU_X86_FIELD(name) bool name;
  KESTRUNE_CPU_X86_FEATURES(KESTRUNE_CPU_X86_FIELD)
#undef KESTRUNE_CPU_X86_FIELD
};

// What the CPU and the OS report: the highest basic cpuid leaf (leaf 0
// EAX), leaf 1 ECX and EDX, XCR0, leaf 7 subleaf 0 EBX, ECX and EAX (its
// highest subleaf), and leaf 7 subleaf 1 EAX.
struct CpuX86Registers {
  uint32_t highestLeaf;
  uint32_t leaf1Ecx;
  uint32_t leaf1Edx;
  uint64_t xcr0;
  uint32_t leaf7Ebx;
  uint32_t leaf7Ecx;
  uint32_t leaf7Eax;
  uint32_t leaf7Subleaf1Eax;
};

// Leaf 7 subleaf 1 (AVX-VNNI) is asked, and counts, only on a CPU with
// AVX2 whose AVX-512 rows cannot run and whose subleaf 0 names subleaf 1.
static inline bool cpuX86AsksSubleaf1(const CpuX86Features& features, const CpuX86Registers& registers) {
  return features.avx2 && !features.avx512bw && registers.leaf7Eax >= 1;
}

// XCR0 counts only when leaf 1 reports OSXSAVE (without it xgetbv faults)
// and AVX. Leaf 7 counts only when the highest leaf reaches it: a CPU
// whose cpuid is capped below 7 (a hypervisor's CPUID level, a BIOS's
// "limit CPUID maxval") answers leaf 7 with the registers of its highest
// leaf, whose bits mean something else. The AVX-512 families also need
// AVX2: code compiled for AVX-512 may use it. They need no VL: the kernels
// use the 512-bit forms only. Subleaf 1 counts only where it is asked
// (cpuX86AsksSubleaf1). AVX-VNNI's state is AVX's; its kernel also uses FMA.
static inline CpuX86Features cpuX86Decode(const CpuX86Registers& registers) {
  const bool avxState =
      (registers.leaf1Ecx & kCpuid1OsAvx) == kCpuid1OsAvx && (registers.xcr0 & kStateSseAvx) == kStateSseAvx;
  const bool zmmState = avxState && (registers.xcr0 & kStateAvx512) == kStateAvx512;
  const uint32_t leaf7Ebx = registers.highestLeaf >= 7 ? registers.leaf7Ebx : 0;
  const uint32_t leaf7Ecx = registers.highestLeaf >= 7 ? registers.leaf7Ecx : 0;
  const uint32_t avx512 = kCpuid7Avx512F | kCpuid7Avx512Bw;

  CpuX86Features features;
  features.sse2 = registers.highestLeaf >= 1 && (registers.leaf1Edx & kCpuid1EdxSse2) != 0;
  features.ssse3 = registers.highestLeaf >= 1 && (registers.leaf1Ecx & kCpuid1Ssse3) != 0;
  features.avx2 = avxState && (leaf7Ebx & kCpuid7Avx2) != 0;
  features.avx512bw = features.avx2 && zmmState && (leaf7Ebx & avx512) == avx512;
  features.avx512vnni = features.avx512bw && (leaf7Ecx & kCpuid7EcxAvx512Vnni) != 0;
  const uint32_t leaf7Subleaf1Eax = cpuX86AsksSubleaf1(features, registers) ? registers.leaf7Subleaf1Eax : 0;
  features.avxVnni = features.avx2 && (registers.leaf1Ecx & kCpuid1Fma) != 0 &&
                     (leaf7Subleaf1Eax & kCpuid7Subleaf1EaxAvxVnni) != 0;
  return features;
}

// The register state the OS saves on context switch (XCR0).
static inline uint64_t cpuSavedState() {
  uint32_t lo = 0, hi = 0;
  __asm__ volatile("xgetbv" : "=a"(lo), "=d"(hi) : "c"(0));
  return (static_cast<uint64_t>(hi) << 32) | lo;
}

// The registers the decoding needs, asking no more than it must: each
// cpuid may trap to a hypervisor. Leaf 1 first; xgetbv only when it may be
// run; the highest leaf and leaf 7 only once the OS saves the AVX state,
// which every family that leaf 7 reports needs; subleaf 1 (AVX-VNNI) only
// on a CPU with AVX2 whose AVX-512 rows cannot run, so the others pay
// nothing for it. A register not asked for reads 0, and highestLeaf at
// least what was asked.
static inline CpuX86Registers cpuX86Registers() {
  CpuX86Registers registers = {0, 0, 0, 0, 0, 0, 0, 0};
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
#if defined(__x86_64__)
  // Every x86-64 CPU has leaf 1.
  registers.highestLeaf = 1;
#else
  // 0 also where the CPU has no cpuid instruction at all.
  registers.highestLeaf = __get_cpuid_max(0, nullptr);
  if (registers.highestLeaf < 1) return registers;
#endif
  __cpuid(1, eax, ebx, ecx, edx);
  registers.leaf1Ecx = ecx;
  registers.leaf1Edx = edx;
  if ((registers.leaf1Ecx & kCpuid1OsAvx) != kCpuid1OsAvx) return registers;
  registers.xcr0 = cpuSavedState();
  if ((registers.xcr0 & kStateSseAvx) != kStateSseAvx) return registers;
#if defined(__x86_64__)
  __cpuid(0, eax, ebx, ecx, edx);
  registers.highestLeaf = eax;
#endif
  if (registers.highestLeaf >= 7) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    registers.leaf7Eax = eax;
    registers.leaf7Ebx = ebx;
    registers.leaf7Ecx = ecx;
    // The decoding's own rule, on what has been read so far.
    if (cpuX86AsksSubleaf1(cpuX86Decode(registers), registers)) {
      __cpuid_count(7, 1, eax, ebx, ecx, edx);
      registers.leaf7Subleaf1Eax = eax;
    }
  }
  return registers;
}

// This CPU's features.
static inline CpuX86Features cpuX86Features() { return cpuX86Decode(cpuX86Registers()); }

}  // namespace kestrune

#endif
#endif
