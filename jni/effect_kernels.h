// SPDX-License-Identifier: Apache-2.0
// The one list of the row kernels this build has, in order of preference,
// and what is built from it: the kernel enum, the choice of kernel for a
// CPU and for an image, the dispatch switch and the kernels' names. The
// dispatcher (effect.cpp), the kernel tests, the transform fuzzer and the
// benchmark all walk this list; nothing else names the kernels.
//
// Each entry is X(Name, rowFunction, check): check is an expression over
// `cpu`, one KernelCpuFeatures value read once per call (each x86 cpuid
// may trap to a hypervisor), or, for images below kAskCpuMinPixels,
// what the build's target guarantees. The choice is the first entry whose
// check holds. Each architecture has a sub-list of its own; the portable rows end
// every list.
#ifndef KESTRUNE_EFFECT_KERNELS_H
#define KESTRUNE_EFFECT_KERNELS_H

#include "cpu_arm.h"
#include "cpu_x86.h"
#include "effect_row.h"

namespace kestrune {

#if defined(__x86_64__) || defined(__i386__)

typedef CpuX86Features KernelCpuFeatures;
static inline KernelCpuFeatures kernelCpuFeatures() { return cpuX86Features(); }

// What every CPU the build targets has, from the compiler's target macros:
// SSSE3 on both Android x86 ABIs, SSE2 on any x86-64.
static inline KernelCpuFeatures kernelTargetFeatures() {
  KernelCpuFeatures features = {};
#if defined(__SSE2__)
  features.sse2 = true;
#endif
#if defined(__SSSE3__)
  features.ssse3 = true;
#endif
#if defined(__AVX2__)
  features.avx2 = true;
#endif
#if defined(__AVX512F__) && defined(__AVX512BW__)
  features.avx512bw = features.avx2;
#if defined(__AVX512VNNI__)
  features.avx512vnni = features.avx512bw;
#endif
#endif
#if defined(__AVXVNNI__) && defined(__FMA__)
  features.avxVnni = features.avx2 && !features.avx512bw;
#endif
  return features;
}

// Below this many pixels effectPixels takes the kernel of kernelTargetFeatures
// without asking the CPU: in a virtual machine (the Android emulator among
// them) every cpuid traps to the hypervisor, 5 to 10 us each here, and a
// call asks up to four; the widest kernel saves less than that on images
// of fewer pixels (SSSE3 0.66 ns per pixel, AVX-512 VNNI 0.18, bench/).
static const size_t kAskCpuMinPixels = size_t{1} << 15;

#define KESTRUNE_ARCH_KERNELS(X)                     \
  X(Avx512Vnni, effectRowAvx512Vnni, cpu.avx512vnni) \
  X(Avx512, effectRowAvx512, cpu.avx512bw)           \
  X(AvxVnni, effectRowAvxVnni, cpu.avxVnni)          \
  X(Avx2, effectRowAvx2, cpu.avx2)                   \
  X(Ssse3, effectRowSsse3, cpu.ssse3)                \
  X(Sse2, effectRowSse2, cpu.sse2)

#elif defined(__aarch64__)

typedef CpuArmFeatures KernelCpuFeatures;
static inline KernelCpuFeatures kernelCpuFeatures() { return cpuArmFeatures(); }

// What every core the build targets has: NEON, and dot products only when
// the compiler is told every core has them.
static inline KernelCpuFeatures kernelTargetFeatures() {
  KernelCpuFeatures features = {};
#if defined(__ARM_FEATURE_DOTPROD)
  features.dotProduct = true;
#endif
  return features;
}

// Below this many pixels effectPixels takes the plain NEON kernel without
// reading the hardware capabilities: getauxval is a call into libc that
// walks the auxiliary vector, a few tens of nanoseconds, and dot products
// save about 0.7 cycles per pixel on a Cortex-A55 (bench/arm).
static const size_t kAskCpuMinPixels = 256;

#define KESTRUNE_ARCH_KERNELS(X)               \
  X(NeonDot, effectRowNeonDot, cpu.dotProduct) \
  X(Neon, effectRowNeon, true)

#else

// The compiler's target macros decide; nothing is asked at run time.
struct KernelCpuFeatures {};
static inline KernelCpuFeatures kernelCpuFeatures() { return KernelCpuFeatures(); }
static inline KernelCpuFeatures kernelTargetFeatures() { return KernelCpuFeatures(); }
static const size_t kAskCpuMinPixels = 0;

#if defined(__ARM_NEON)
#define KESTRUNE_ARCH_KERNELS(X) X(Neon, effectRowNeon, true)
#else
#define KESTRUNE_ARCH_KERNELS(X)
#endif

#endif

// Every build has both portable rows. 32-bit ARM without NEON (ARMv5TE,
// VFP-only ARMv7) may have no floating-point unit, so there the integer
// row comes first; elsewhere the double steps do, and the integer row is
// only tested and measured.
#if defined(__arm__) && !defined(__ARM_NEON)
#define KESTRUNE_PORTABLE_KERNELS(X) \
  X(Integer, effectRowInteger, true) \
  X(Scalar, effectRowScalar, true)
#else
#define KESTRUNE_PORTABLE_KERNELS(X) \
  X(Scalar, effectRowScalar, true)   \
  X(Integer, effectRowInteger, true)
#endif

#define KESTRUNE_EFFECT_KERNELS(X) KESTRUNE_ARCH_KERNELS(X) KESTRUNE_PORTABLE_KERNELS(X)

// The choice travels as this value, not as a function pointer: a table of
// kernel addresses would be data the loader has to relocate, and the
// library keeps no data of that kind.
enum EffectKernel {
#define KESTRUNE_KERNEL_ENUMERATOR(name, row, check) kKernel##name,
  KESTRUNE_EFFECT_KERNELS(KESTRUNE_KERNEL_ENUMERATOR)
#undef KESTRUNE_KERNEL_ENUMERATOR
};

// The first kernel in the list that a CPU with these features runs.
static inline EffectKernel effectKernelFor(const KernelCpuFeatures& cpu) {
  (void)cpu;  // unread where no check asks the CPU
#define KESTRUNE_KERNEL_IF_RUNNABLE(name, row, check) \
  if (check) return kKernel##name;
  KESTRUNE_EFFECT_KERNELS(KESTRUNE_KERNEL_IF_RUNNABLE)
#undef KESTRUNE_KERNEL_IF_RUNNABLE
  return kKernelScalar;  // not reached: the scalar row runs everywhere
}

// The kernel effectPixels takes for a width x height image: below
// kAskCpuMinPixels pixels the first that `target`, what the build's
// target guarantees, runs; from there on the first that the CPU runs, and
// only then is readCpu() called (each x86 cpuid may trap to a hypervisor).
// The pixel count is a size_t, so past 2^32 on 64-bit builds.
template <typename CpuReader>
static inline EffectKernel effectKernelForImage(uint32_t width, uint32_t height,
                                                const KernelCpuFeatures& target, CpuReader readCpu) {
  const size_t pixelCount = static_cast<size_t>(width) * height;
  return pixelCount < kAskCpuMinPixels ? effectKernelFor(target) : effectKernelFor(readCpu());
}

typedef void (*EffectRowFunction)(uint32_t* pixels, size_t count);

// The dispatch switch: call(row) with the row of `kernel`'s entry. The
// library's call runs the row at once (inlined, a direct call); a test's
// looks at which row it was handed.
template <typename RowCall>
static inline void effectKernelDispatch(EffectKernel kernel, RowCall call) {
  switch (kernel) {
#define KESTRUNE_KERNEL_CASE(name, row, check) \
  case kKernel##name:                          \
    call(row);                                 \
    return;
    KESTRUNE_EFFECT_KERNELS(KESTRUNE_KERNEL_CASE)
#undef KESTRUNE_KERNEL_CASE
  }
}

// A kernel's name as the list spells it, for the tests and tools that
// report the choice.
static inline const char* effectKernelName(EffectKernel kernel) {
  switch (kernel) {
#define KESTRUNE_KERNEL_NAME(name, row, check) \
  case kKernel##name:                          \
    return #name;
    KESTRUNE_EFFECT_KERNELS(KESTRUNE_KERNEL_NAME)
#undef KESTRUNE_KERNEL_NAME
  }
  return "?";
}

}  // namespace kestrune

#endif
