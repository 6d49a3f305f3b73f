// SPDX-License-Identifier: Apache-2.0
// The x86 feature decoding on the registers of known CPUs and of CPUs or
// operating systems that withhold part of a feature, and the live
// decoding against the compiler runtime's own feature query.
#include "cpu_x86.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <stdio.h>

namespace {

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
// XCR0.
const uint64_t kX87Sse = 0x3;
const uint64_t kYmm = 0x4;
const uint64_t kOpmask = 0x20;
const uint64_t kZmm = 0x40 | 0x80;

const uint32_t kSse42Era = kSse3 | kSsse3 | kSse41 | kSse42 | kPopcnt;
const uint32_t kAvxEra = kSse42Era | kXsave | kOsxsave | kAvx;
const uint32_t kFmaEra = kAvxEra | kFma;
const uint32_t kHaswell7 = kFsgsbase | kBmi1 | kAvx2 | kBmi2;
const uint32_t kSkylakeX7 = kHaswell7 | kAvx512F | kAvx512Dq | kAvx512Cd | kAvx512Bw | kAvx512Vl;
const uint32_t kKnightsLanding7 = kHaswell7 | kAvx512F | kAvx512Pf | kAvx512Er | kAvx512Cd;
const uint64_t kYmmState = kX87Sse | kYmm;
const uint64_t kZmmState = kYmmState | kOpmask | kZmm;

const CpuX86Features kNothing = {false, false, false, false};
const CpuX86Features kUpToSsse3 = {true, false, false, false};
const CpuX86Features kUpToAvx2 = {true, true, false, false};
const CpuX86Features kUpToAvx512Bw = {true, true, true, false};
const CpuX86Features kUpToAvx512Vnni = {true, true, true, true};

struct CpuProfile {
  const char* name;
  uint32_t leaf1Ecx;
  uint64_t xcr0;
  uint32_t leaf7Ebx;
  uint32_t leaf7Ecx;
  CpuX86Features features;
  CpuX86Level level;
};

const CpuProfile kProfiles[] = {
    {"SSE3 only (Pentium 4)", kSse3, 0, 0, 0, kNothing, kCpuX86Baseline},
    {"SSSE3 (Atom N270)", kSse3 | kSsse3, 0, 0, 0, kUpToSsse3, kCpuX86Ssse3},
    {"SSE4.2 and POPCNT, no AVX", kSse42Era, 0, 0, 0, kUpToSsse3, kCpuX86Ssse3},
    {"AVX, no AVX2 (Sandy Bridge)", kAvxEra, kYmmState, 0, 0, kUpToSsse3, kCpuX86Ssse3},
    {"AVX and BMI1 without AVX2 (Piledriver)", kFmaEra, kYmmState, kFsgsbase | kBmi1, 0, kUpToSsse3,
     kCpuX86Ssse3},
    {"AVX2 (Haswell)", kFmaEra, kYmmState, kHaswell7, 0, kUpToAvx2, kCpuX86Avx2},
    {"AVX2 with XCR0 lacking YMM", kFmaEra, kX87Sse, kHaswell7, 0, kUpToSsse3, kCpuX86Ssse3},
    {"AVX2 with OSXSAVE clear", kFmaEra & ~kOsxsave, kYmmState, kHaswell7, 0, kUpToSsse3, kCpuX86Ssse3},
    {"AVX2 with the AVX bit masked", kFmaEra & ~kAvx, kYmmState, kHaswell7, 0, kUpToSsse3, kCpuX86Ssse3},
    {"AVX-512F without BW (Knights Landing)", kFmaEra, kZmmState, kKnightsLanding7, 0, kUpToAvx2,
     kCpuX86Avx2},
    {"AVX-512 BW, no VNNI (Skylake-X)", kFmaEra, kZmmState, kSkylakeX7, 0, kUpToAvx512Bw, kCpuX86Avx512Bw},
    {"Skylake-X with XCR0 lacking ZMM", kFmaEra, kYmmState, kSkylakeX7, 0, kUpToAvx2, kCpuX86Avx2},
    {"Skylake-X with XCR0 lacking the opmask", kFmaEra, kYmmState | kZmm, kSkylakeX7, 0, kUpToAvx2,
     kCpuX86Avx2},
    {"AVX-512 VNNI (Ice Lake)", kFmaEra, kZmmState, kSkylakeX7, kAvx512Vbmi | kAvx512Vnni, kUpToAvx512Vnni,
     kCpuX86Avx512Vnni},
    {"VNNI without BW", kFmaEra, kZmmState, kHaswell7 | kAvx512F, kAvx512Vnni, kUpToAvx2, kCpuX86Avx2},
    {"AVX-512 and VNNI without AVX2", kFmaEra, kZmmState, kSkylakeX7 & ~kAvx2, kAvx512Vnni, kUpToSsse3,
     kCpuX86Ssse3},
    {"Ice Lake with OSXSAVE clear", kFmaEra & ~kOsxsave, kZmmState, kSkylakeX7, kAvx512Vnni, kUpToSsse3,
     kCpuX86Ssse3},
};

TEST(CpuX86Decode, KnownCpusGiveTheirFeaturesAndLevel) {
  for (const CpuProfile& p : kProfiles) {
    const CpuX86Features f = cpuX86Decode(p.leaf1Ecx, p.xcr0, p.leaf7Ebx, p.leaf7Ecx);
    EXPECT_EQ(f.ssse3, p.features.ssse3) << p.name;
    EXPECT_EQ(f.avx2, p.features.avx2) << p.name;
    EXPECT_EQ(f.avx512bw, p.features.avx512bw) << p.name;
    EXPECT_EQ(f.avx512vnni, p.features.avx512vnni) << p.name;
    EXPECT_EQ(cpuX86LevelOf(f), p.level) << p.name;
  }
}

// The registers this process reads, decoded, against what the compiler
// runtime reads and decodes on its own. Under emulation (32-bit x86 on an
// Atom N270 and on qemu's max) this covers the register plumbing the
// profiles above cannot: which register holds which leaf's answer.
TEST(CpuX86Live, AgreesWithTheCompilerRuntime) {
  __builtin_cpu_init();
  const bool ssse3 = __builtin_cpu_supports("ssse3");
  const bool avx2 = __builtin_cpu_supports("avx2");
  const bool avx512bw = avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  const bool avx512vnni = avx512bw && __builtin_cpu_supports("avx512vnni");

  const CpuX86Features f = cpuX86Features();
  EXPECT_EQ(f.ssse3, ssse3);
  EXPECT_EQ(f.avx2, avx2);
  EXPECT_EQ(f.avx512bw, avx512bw);
  EXPECT_EQ(f.avx512vnni, avx512vnni);
  EXPECT_EQ(cpuHasSsse3(), ssse3);
  EXPECT_EQ(cpuHasAvx2(), avx2);
  EXPECT_EQ(cpuHasAvx512Bw(), avx512bw);
  EXPECT_EQ(cpuHasAvx512Vnni(), avx512vnni);
  EXPECT_EQ(cpuX86Level(), cpuX86LevelOf(CpuX86Features{ssse3, avx2, avx512bw, avx512vnni}));
  printf("this CPU: ssse3 %d avx2 %d avx512bw %d avx512vnni %d\n", ssse3, avx2, avx512bw, avx512vnni);
}

}  // namespace
