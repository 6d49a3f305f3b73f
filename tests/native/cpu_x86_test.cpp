// SPDX-License-Identifier: Apache-2.0
// The x86 feature decoding on the registers of known CPUs and of CPUs or
// operating systems that withhold part of a feature, with the kernel each
// is given, and the live decoding against the compiler runtime's own
// feature query.
#include "cpu_x86.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "effect_kernels.h"
#include "row_kernels.h"

using namespace kestrune;

namespace {

// Leaf 1 EDX.
const uint32_t kMmxSse = (1u << 23) | (1u << 25);
const uint32_t kSse2 = 1u << 26;
// Leaf 1 ECX.
const uint32_t kSse3 = 1u << 0;
const uint32_t kSsse3 = 1u << 9;
const uint32_t kFma = 1u << 12;
const uint32_t kSse41 = 1u << 19;
const uint32_t kSse42 = 1u << 20;
const uint32_t kPopcnt = 1u << 23;
const uint32_t kXsave = 1u << 26;
const uint32_t kOsxsave = 1u << 27;
const uint32_t kAvx = 1u << 28;
// Leaf 7 EBX.
const uint32_t kFsgsbase = 1u << 0;
const uint32_t kBmi1 = 1u << 3;
const uint32_t kAvx2 = 1u << 5;
const uint32_t kBmi2 = 1u << 8;
const uint32_t kAvx512F = 1u << 16;
const uint32_t kAvx512Dq = 1u << 17;
const uint32_t kAvx512Pf = 1u << 26;
const uint32_t kAvx512Er = 1u << 27;
const uint32_t kAvx512Cd = 1u << 28;
const uint32_t kAvx512Bw = 1u << 30;
const uint32_t kAvx512Vl = 1u << 31;
// Leaf 7 ECX.
const uint32_t kAvx512Vbmi = 1u << 1;
const uint32_t kAvx512Vnni = 1u << 11;
// Leaf 7 subleaf 1 EAX.
const uint32_t kAvxVnni = 1u << 4;
const uint32_t kAvx512Bf16 = 1u << 5;
// XCR0.
const uint64_t kX87Sse = 0x3;
const uint64_t kYmm = 0x4;
const uint64_t kOpmask = 0x20;
const uint64_t kZmmHi256 = 0x40;  // the upper halves of ZMM0-15
const uint64_t kHi16Zmm = 0x80;   // ZMM16-31
const uint64_t kZmm = kZmmHi256 | kHi16Zmm;

const uint32_t kSse2Era = kMmxSse | kSse2;
const uint32_t kSse42Era = kSse3 | kSsse3 | kSse41 | kSse42 | kPopcnt;
const uint32_t kAvxEra = kSse42Era | kXsave | kOsxsave | kAvx;
const uint32_t kFmaEra = kAvxEra | kFma;
const uint32_t kHaswell7 = kFsgsbase | kBmi1 | kAvx2 | kBmi2;
const uint32_t kSkylakeX7 = kHaswell7 | kAvx512F | kAvx512Dq | kAvx512Cd | kAvx512Bw | kAvx512Vl;
const uint32_t kKnightsLanding7 = kHaswell7 | kAvx512F | kAvx512Pf | kAvx512Er | kAvx512Cd;
const uint64_t kYmmState = kX87Sse | kYmm;
const uint64_t kZmmState = kYmmState | kOpmask | kZmm;

// Fields in KESTRUNE_CPU_X86_FEATURES order: sse2, ssse3, avx2, avx512bw,
// avx512vnni, avxVnni.
const CpuX86Features kNothing = {false, false, false, false, false, false};
const CpuX86Features kUpToSse2 = {true, false, false, false, false, false};
const CpuX86Features kUpToSsse3 = {true, true, false, false, false, false};
const CpuX86Features kUpToAvx2 = {true, true, true, false, false, false};
const CpuX86Features kUpToAvx512Bw = {true, true, true, true, false, false};
const CpuX86Features kUpToAvx512Vnni = {true, true, true, true, true, false};
const CpuX86Features kUpToAvxVnni = {true, true, true, false, false, true};

// Leaf 7 subleaf 0 EAX, the highest subleaf: 0 before Ice Lake's
// successors, 1 on Alder Lake and Sapphire Rapids, 2 on later cores.
const uint32_t kSubleafs0 = 0;
const uint32_t kSubleafs1 = 1;
const uint32_t kSubleafs2 = 2;

// Leaf 4 (subleaf 0) of a Haswell: what a CPU whose cpuid is capped at
// leaf 4 answers for leaf 7. Bit 5 of EBX reads as AVX2.
const uint32_t kHaswellLeaf4Ebx = 0x01C0003F;
const uint32_t kHaswellLeaf4Ecx = 0x0000003F;

struct CpuProfile {
  const char* name;
  CpuX86Registers registers;  // highest leaf, leaf 1 ECX and EDX, XCR0, leaf 7 EBX and ECX
  CpuX86Features features;
  EffectKernel kernel;  // what effectPixels runs there
};

// One row per line: name, {highest leaf, leaf 1 ECX, EDX, XCR0, leaf 7 EBX, ECX, EAX (the highest
// subleaf), leaf 7 subleaf 1 EAX}, features, kernel.
// clang-format off
const CpuProfile kProfiles[] = {
    {"no SSE2 (Pentium III)", {3, 0, kMmxSse, 0, 0, 0, kSubleafs0, 0}, kNothing, kKernelScalar},
    {"SSE3 only (Pentium 4)", {5, kSse3, kSse2Era, 0, 0, 0, kSubleafs0, 0}, kUpToSse2, kKernelSse2},
    {"SSSE3 (Atom N270)", {0xA, kSse3 | kSsse3, kSse2Era, 0, 0, 0, kSubleafs0, 0}, kUpToSsse3, kKernelSsse3},
    {"SSE4.2 and POPCNT, no AVX", {0xB, kSse42Era, kSse2Era, 0, 0, 0, kSubleafs0, 0}, kUpToSsse3, kKernelSsse3},
    {"AVX, no AVX2 (Sandy Bridge)", {0xD, kAvxEra, kSse2Era, kYmmState, 0, 0, kSubleafs0, 0}, kUpToSsse3, kKernelSsse3},
    {"AVX and BMI1 without AVX2 (Piledriver)", {0xD, kFmaEra, kSse2Era, kYmmState, kFsgsbase | kBmi1, 0, kSubleafs0, 0},
     kUpToSsse3, kKernelSsse3},
    {"AVX2 (Haswell)", {0xD, kFmaEra, kSse2Era, kYmmState, kHaswell7, 0, kSubleafs0, 0}, kUpToAvx2, kKernelAvx2},
    {"AVX2 with XCR0 lacking YMM", {0xD, kFmaEra, kSse2Era, kX87Sse, kHaswell7, 0, kSubleafs0, 0}, kUpToSsse3, kKernelSsse3},
    {"AVX2 with OSXSAVE clear", {0xD, kFmaEra & ~kOsxsave, kSse2Era, kYmmState, kHaswell7, 0, kSubleafs0, 0}, kUpToSsse3,
     kKernelSsse3},
    {"AVX2 with the AVX bit masked", {0xD, kFmaEra & ~kAvx, kSse2Era, kYmmState, kHaswell7, 0, kSubleafs0, 0}, kUpToSsse3,
     kKernelSsse3},
    {"AVX-512F without BW (Knights Landing)", {0xD, kFmaEra, kSse2Era, kZmmState, kKnightsLanding7, 0, kSubleafs0, 0},
     kUpToAvx2, kKernelAvx2},
    {"AVX-512 F and VL without BW", {0x16, kFmaEra, kSse2Era, kZmmState, kHaswell7 | kAvx512F | kAvx512Vl, 0, kSubleafs0, 0},
     kUpToAvx2, kKernelAvx2},
    // The kernel uses 512-bit forms only, so it needs no VL.
    {"AVX-512 F and BW without VL", {0x16, kFmaEra, kSse2Era, kZmmState, kHaswell7 | kAvx512F | kAvx512Bw, 0, kSubleafs0, 0},
     kUpToAvx512Bw, kKernelAvx512},
    {"AVX-512 BW, no VNNI (Skylake-X)", {0x16, kFmaEra, kSse2Era, kZmmState, kSkylakeX7, 0, kSubleafs0, 0}, kUpToAvx512Bw,
     kKernelAvx512},
    {"Skylake-X with XCR0 lacking ZMM", {0x16, kFmaEra, kSse2Era, kYmmState, kSkylakeX7, 0, kSubleafs0, 0}, kUpToAvx2,
     kKernelAvx2},
    {"Skylake-X with XCR0 lacking the opmask", {0x16, kFmaEra, kSse2Era, kYmmState | kZmm, kSkylakeX7, 0, kSubleafs0, 0},
     kUpToAvx2, kKernelAvx2},
    {"Skylake-X with XCR0 0xA7, lacking ZMM_Hi256",
     {0x16, kFmaEra, kSse2Era, kYmmState | kOpmask | kHi16Zmm, kSkylakeX7, 0, kSubleafs0, 0}, kUpToAvx2, kKernelAvx2},
    {"Skylake-X with XCR0 0x67, lacking Hi16_ZMM",
     {0x16, kFmaEra, kSse2Era, kYmmState | kOpmask | kZmmHi256, kSkylakeX7, 0, kSubleafs0, 0}, kUpToAvx2, kKernelAvx2},
    {"AVX-512 VNNI (Ice Lake)", {0x1B, kFmaEra, kSse2Era, kZmmState, kSkylakeX7, kAvx512Vbmi | kAvx512Vnni, kSubleafs0, 0},
     kUpToAvx512Vnni, kKernelAvx512Vnni},
    {"VNNI without BW", {0x1B, kFmaEra, kSse2Era, kZmmState, kHaswell7 | kAvx512F, kAvx512Vnni, kSubleafs0, 0}, kUpToAvx2,
     kKernelAvx2},
    {"AVX-512 and VNNI without AVX2", {0x1B, kFmaEra, kSse2Era, kZmmState, kSkylakeX7 & ~kAvx2, kAvx512Vnni, kSubleafs0, 0},
     kUpToSsse3, kKernelSsse3},
    {"Ice Lake with OSXSAVE clear", {0x1B, kFmaEra & ~kOsxsave, kSse2Era, kZmmState, kSkylakeX7, kAvx512Vnni, kSubleafs0, 0},
     kUpToSsse3, kKernelSsse3},
    // cpuid capped below leaf 7 (a hypervisor's CPUID level, a BIOS's "limit
    // CPUID maxval"): leaf 7 answers with the highest leaf's registers.
    {"Sandy Bridge capped at leaf 4", {4, kAvxEra, kSse2Era, kYmmState, kHaswellLeaf4Ebx, kHaswellLeaf4Ecx, kSubleafs0, 0},
     kUpToSsse3, kKernelSsse3},
    {"Haswell capped at leaf 4", {4, kFmaEra, kSse2Era, kYmmState, kHaswellLeaf4Ebx, kHaswellLeaf4Ecx, kSubleafs0, 0},
     kUpToSsse3, kKernelSsse3},
    {"Ice Lake capped at leaf 6, every leaf 7 bit set", {6, kFmaEra, kSse2Era, kZmmState, ~0u, ~0u, kSubleafs0, 0},
     kUpToSsse3, kKernelSsse3},
    {"Ice Lake with exactly leaf 7", {7, kFmaEra, kSse2Era, kZmmState, kSkylakeX7, kAvx512Vnni, kSubleafs0, 0},
     kUpToAvx512Vnni, kKernelAvx512Vnni},
    {"no cpuid instruction (i486)", {0, 0, 0, 0, 0, 0, kSubleafs0, 0}, kNothing, kKernelScalar},
    // AVX-VNNI, whose subleaf is asked only on AVX2 CPUs without AVX-512 rows.
    {"AVX-VNNI without AVX-512 (Alder Lake)", {0x20, kFmaEra, kSse2Era, kYmmState, kHaswell7, 0, kSubleafs1, kAvxVnni},
     kUpToAvxVnni, kKernelAvxVnni},
    {"AVX-VNNI with two subleafs (Meteor Lake)",
     {0x23, kFmaEra, kSse2Era, kYmmState, kHaswell7, 0, kSubleafs2, kAvxVnni | kAvx512Bf16}, kUpToAvxVnni,
     kKernelAvxVnni},
    {"Alder Lake with subleaf 0 naming no subleaf 1, every subleaf 1 bit set",
     {0x20, kFmaEra, kSse2Era, kYmmState, kHaswell7, 0, kSubleafs0, ~0u}, kUpToAvx2, kKernelAvx2},
    {"Alder Lake capped at leaf 6", {6, kFmaEra, kSse2Era, kYmmState, kHaswell7, 0, kSubleafs1, kAvxVnni},
     kUpToSsse3, kKernelSsse3},
    {"Alder Lake with FMA masked", {0x20, kFmaEra & ~kFma, kSse2Era, kYmmState, kHaswell7, 0, kSubleafs1, kAvxVnni},
     kUpToAvx2, kKernelAvx2},
    {"Alder Lake with XCR0 lacking YMM", {0x20, kFmaEra, kSse2Era, kX87Sse, kHaswell7, 0, kSubleafs1, kAvxVnni},
     kUpToSsse3, kKernelSsse3},
    {"AVX-VNNI without AVX2", {0x20, kFmaEra, kSse2Era, kYmmState, kHaswell7 & ~kAvx2, 0, kSubleafs1, kAvxVnni},
     kUpToSsse3, kKernelSsse3},
    {"AVX-512 VNNI and AVX-VNNI (Sapphire Rapids)",
     {0x20, kFmaEra, kSse2Era, kZmmState, kSkylakeX7, kAvx512Vnni, kSubleafs1, kAvxVnni | kAvx512Bf16},
     kUpToAvx512Vnni, kKernelAvx512Vnni},
    {"Sapphire Rapids with XCR0 lacking ZMM",
     {0x20, kFmaEra, kSse2Era, kYmmState, kSkylakeX7, kAvx512Vnni, kSubleafs1, kAvxVnni}, kUpToAvxVnni,
     kKernelAvxVnni},
};
// clang-format on

static_assert((kYmmState | kOpmask | kHi16Zmm) == 0xA7, "XCR0 without ZMM_Hi256");

// Every field of a decoded record, walked from the list the record is
// made of, so that a new field is compared without being named here.
std::string featuresText(const CpuX86Features& features) {
  std::string text;
#define KESTRUNE_FEATURE_TEXT(name) text += std::string(" " #name) + (features.name ? "=1" : "=0");
  KESTRUNE_CPU_X86_FEATURES(KESTRUNE_FEATURE_TEXT)
#undef KESTRUNE_FEATURE_TEXT
  return text;
}

TEST(CpuX86Decode, KnownCpusGiveTheirFeaturesAndKernel) {
  for (const CpuProfile& p : kProfiles) {
    const CpuX86Features f = cpuX86Decode(p.registers);
    EXPECT_EQ(featuresText(f), featuresText(p.features)) << p.name;
    EXPECT_STREQ(effectKernelName(effectKernelFor(f)), effectKernelName(p.kernel)) << p.name;
  }
}

// The registers this process reads, decoded, against what the compiler
// runtime reads and decodes on its own. Under emulation (32-bit x86 on an
// Atom N270 and on qemu's max) this covers the register plumbing the
// profiles above cannot: which register holds which leaf's answer.
TEST(CpuX86Live, AgreesWithTheCompilerRuntime) {
  __builtin_cpu_init();
  const bool sse2 = __builtin_cpu_supports("sse2");
  const bool ssse3 = __builtin_cpu_supports("ssse3");
  const bool avx2 = __builtin_cpu_supports("avx2");
  const bool avx512bw = avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  const bool avx512vnni = avx512bw && __builtin_cpu_supports("avx512vnni");
  // Only GCC 11 and clang 16 on name "avxvnni" for __builtin_cpu_supports:
  // its bit straight from cpuid.h's own query.
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  const bool subleaf1 = __get_cpuid_count(7, 1, &eax, &ebx, &ecx, &edx) && (eax & kAvxVnni) != 0;
  const bool avxVnni = avx2 && !avx512bw && __builtin_cpu_supports("fma") && subleaf1;
  const CpuX86Features runtime = {sse2, ssse3, avx2, avx512bw, avx512vnni, avxVnni};

  const CpuX86Features f = cpuX86Features();
  EXPECT_EQ(featuresText(f), featuresText(runtime));
  const char* kernel = effectKernelName(effectKernelFor(kernelCpuFeatures()));
  EXPECT_STREQ(kernel, effectKernelName(effectKernelFor(runtime)));
  printf("this CPU:%s: effectPixels runs %s\n", featuresText(runtime).c_str(), kernel);
}

}  // namespace
