// Stateless x86 feature checks: each call asks the CPU (cpuid) and the OS
// (xgetbv) again, so the library keeps no cached flags and runs nothing at
// load. Features the compiler may already assume are answered statically.
#ifndef KESTRUNE_CPU_X86_H
#define KESTRUNE_CPU_X86_H

#if defined(__x86_64__) || defined(__i386__)

#include <cpuid.h>
#include <stdint.h>

static inline uint32_t cpuLeaf1Ecx() {
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
#if defined(__x86_64__)
  // Every x86-64 CPU has leaf 1; asking for the highest leaf first would
  // cost one more cpuid, and each may trap to a hypervisor.
  __cpuid(1, eax, ebx, ecx, edx);
#else
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
#endif
  return ecx;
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

static const uint32_t kCpuid1Ssse3 = 1u << 9;
static const uint32_t kCpuid1Osxsave = 1u << 27;
static const uint32_t kCpuid1Avx = 1u << 28;
static const uint32_t kCpuid7Avx2 = 1u << 5;
static const uint32_t kCpuid7Avx512F = 1u << 16;
static const uint32_t kCpuid7Avx512Bw = 1u << 30;
static const uint32_t kCpuid7EcxAvx512Vnni = 1u << 11;
static const uint64_t kStateSseAvx = 0x6;   // XMM and YMM upper halves
static const uint64_t kStateAvx512 = 0xE6;  // plus opmask and all ZMM state

// XCR0 when leaf 1 reports AVX and OSXSAVE, else 0: without OSXSAVE
// xgetbv itself faults.
static inline uint64_t cpuAvxSavedState(uint32_t leaf1Ecx) {
  if ((leaf1Ecx & (kCpuid1Osxsave | kCpuid1Avx)) != (kCpuid1Osxsave | kCpuid1Avx)) return 0;
  return cpuSavedState();
}

static inline bool cpuHasSse2() {
#if defined(__SSE2__)
  return true;
#else
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
  return (edx & (1u << 26)) != 0;
#endif
}

static inline bool cpuHasSsse3() {
#if defined(__SSSE3__)
  return true;
#else
  return (cpuLeaf1Ecx() & kCpuid1Ssse3) != 0;
#endif
}

static inline bool cpuHasAvx2() {
#if defined(__AVX2__)
  return true;
#else
  if ((cpuAvxSavedState(cpuLeaf1Ecx()) & kStateSseAvx) != kStateSseAvx) return false;
  return (cpuLeaf7().ebx & kCpuid7Avx2) != 0;
#endif
}

// AVX-512 F and BW with the OS saving the ZMM state.
static inline bool cpuHasAvx512Bw() {
#if defined(__AVX512F__) && defined(__AVX512BW__)
  return true;
#else
  if ((cpuAvxSavedState(cpuLeaf1Ecx()) & kStateAvx512) != kStateAvx512) return false;
  const uint32_t wanted = kCpuid7Avx512F | kCpuid7Avx512Bw;
  return (cpuLeaf7().ebx & wanted) == wanted;
#endif
}

static inline bool cpuHasAvx512Vnni() {
  return cpuHasAvx512Bw() && (cpuLeaf7().ecx & kCpuid7EcxAvx512Vnni) != 0;
}

// The widest x86 kernel family this CPU and OS run, from one leaf-1 and at
// most one leaf-7 query: cpuid can trap to a hypervisor and cost
// microseconds, so the dispatcher asks each leaf once per call.
enum CpuX86Level { kCpuX86Baseline, kCpuX86Ssse3, kCpuX86Avx2, kCpuX86Avx512Bw, kCpuX86Avx512Vnni };

static inline CpuX86Level cpuX86Level() {
  const uint32_t ecx = cpuLeaf1Ecx();
  const bool ssse3 = (ecx & kCpuid1Ssse3) != 0;
  const CpuX86Level fallback = ssse3 ? kCpuX86Ssse3 : kCpuX86Baseline;
  const uint64_t state = cpuAvxSavedState(ecx);
  if ((state & kStateSseAvx) != kStateSseAvx) return fallback;
  const CpuLeaf7 leaf7 = cpuLeaf7();
  const uint32_t avx512 = kCpuid7Avx512F | kCpuid7Avx512Bw;
  if ((state & kStateAvx512) == kStateAvx512 && (leaf7.ebx & avx512) == avx512) {
    return (leaf7.ecx & kCpuid7EcxAvx512Vnni) != 0 ? kCpuX86Avx512Vnni : kCpuX86Avx512Bw;
  }
  if ((leaf7.ebx & kCpuid7Avx2) != 0) return kCpuX86Avx2;
  return fallback;
}

#endif
#endif
