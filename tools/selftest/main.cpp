// SPDX-License-Identifier: Apache-2.0
// kestrune-selftest: the library's kernels, dispatcher and entry point,
// checked for exactness on the CPU it runs on, and with --bench timed on
// each core. One static file per ABI, run from adb shell:
//   kestrune-selftest            the checks; exit status 0 when all pass
//   kestrune-selftest --bench    the checks, then the per-core timings
#include "output.h"
#include "selftest.h"
#include "system.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace {

#if !defined(__x86_64__) && !defined(__i386__)
const unsigned long kAuxvHwcap = 16;   // AT_HWCAP
const unsigned long kAuxvHwcap2 = 26;  // AT_HWCAP2

// The names of the capability bits, bit 0 first.
#if defined(__aarch64__)
const char* const kHwcapNames[] = {"fp",     "asimd",   "evtstrm",  "aes",     "pmull", "sha1",     "sha2",
                                   "crc32",  "atomics", "fphp",     "asimdhp", "cpuid", "asimdrdm", "jscvt",
                                   "fcma",   "lrcpc",   "dcpop",    "sha3",    "sm3",   "sm4",      "asimddp",
                                   "sha512", "sve",     "asimdfhm", "dit",     "uscat", "ilrcpc",   "flagm",
                                   "ssbs",   "sb",      "paca",     "pacg"};
#elif defined(__arm__)
const char* const kHwcapNames[] = {"swp",   "half",   "thumb",    "26bit",  "fastmult", "fpa",
                                   "vfp",   "edsp",   "java",     "iwmmxt", "crunch",   "thumbee",
                                   "neon",  "vfpv3",  "vfpv3d16", "tls",    "vfpv4",    "idiva",
                                   "idivt", "vfpd32", "lpae",     "evtstrm"};
#endif

void outHwcapNames(unsigned long hwcap) {
#if defined(__aarch64__) || defined(__arm__)
  for (size_t bit = 0; bit < sizeof kHwcapNames / sizeof kHwcapNames[0]; ++bit) {
    if ((hwcap >> bit) & 1u) {
      outChar(' ');
      out(kHwcapNames[bit]);
    }
  }
#elif defined(__riscv)
  // One bit per single-letter extension, 'a' at bit 0.
  outChar(' ');
  for (int bit = 0; bit < 26; ++bit) {
    if ((hwcap >> bit) & 1u) outChar(static_cast<char>('a' + bit));
  }
#endif
}
#endif

void outBuild() {
  out("kestrune-selftest " KESTRUNE_SELFTEST_VERSION " for " KESTRUNE_SELFTEST_ABI ", API ");
  outDecimal(KESTRUNE_SELFTEST_API);
  out(" and up");
#if defined(__arm__) && !defined(__aarch64__)
#if defined(__thumb__)
  out(", Thumb");
#else
  out(", ARM");
#endif
#if defined(__ARM_NEON)
  out(", NEON");
#elif defined(__ARM_FP)
  out(", VFP without NEON");
#else
  out(", no FPU needed");
#endif
#endif
  outChar('\n');
}

void outCpu(const KernelCpuFeatures& cpu) {
  (void)cpu;
#if defined(__x86_64__) || defined(__i386__)
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  __cpuid(0, eax, ebx, ecx, edx);
  const unsigned int highest = eax;
  char vendor[13];
  memcpy(vendor, &ebx, 4);
  memcpy(vendor + 4, &edx, 4);
  memcpy(vendor + 8, &ecx, 4);
  vendor[12] = '\0';
  out("cpu: ");
  out(vendor);
  out(", cpuid leaf 1 eax ");
  __cpuid(1, eax, ebx, ecx, edx);
  outHex(eax, 8);
  out(" ecx ");
  outHex(ecx, 8);
  out(" edx ");
  outHex(edx, 8);
  if ((ecx & kCpuid1OsAvx) == kCpuid1OsAvx) {
    out(", xcr0 ");
    outHex(static_cast<unsigned long>(cpuSavedState() & 0xFFFFFFFFu), 2);
  }
  if (highest >= 7) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    out(", leaf 7 ebx ");
    outHex(ebx, 8);
    out(" ecx ");
    outHex(ecx, 8);
  }
  outChar('\n');
  out("cpu:");
  if (cpu.sse2) out(" sse2");
  if (cpu.ssse3) out(" ssse3");
  if (cpu.avx2) out(" avx2");
  if (cpu.avx512bw) out(" avx512bw");
  if (cpu.avx512vnni) out(" avx512vnni");
  out(" (what the kernels need, as the library decodes it)\n");
#else
  const unsigned long hwcap = getauxval(kAuxvHwcap);
  out("cpu: AT_HWCAP ");
  outHex(hwcap, 8);
  outHwcapNames(hwcap);
  out(", AT_HWCAP2 ");
  outHex(getauxval(kAuxvHwcap2), 1);
  outChar('\n');
#endif
}

void outKernels(const SelftestKernel* kernels, size_t count, const KernelCpuFeatures& cpu) {
  out("kernels:");
  for (size_t k = 0; k < count; ++k) {
    outChar(' ');
    out(kernels[k].name);
    if (!kernels[k].runnable) out(" (not on this CPU)");
  }
  outChar('\n');
  out("dispatcher: ");
  out(dispatchedKernel(cpu));
  outChar('\n');
}

void usage() {
  out("usage: kestrune-selftest [--bench]\n"
      "  checks the library's kernels and entry point on this CPU (all 2^24 colours, every\n"
      "  length and offset, the failure paths); exit status 0 when every check passes.\n"
      "  --bench  then times each kernel on each CPU in turn, pinned there\n");
}

}  // namespace

void cpuSysfsPath(char* path, size_t size, uint32_t cpu, const char* tail) {
  char number[kNumberText];
  const char* parts[] = {"/sys/devices/system/cpu/cpu", decimalText(number, cpu), "/", tail};
  size_t at = 0;
  for (const char* part : parts) {
    for (; *part != '\0' && at + 1 < size; ++part) path[at++] = *part;
  }
  path[at] = '\0';
}

bool readSysfsNumber(const char* path, unsigned long* value) {
  char text[64];
  if (readSmallFile(path, text, sizeof text) <= 0) return false;
  const char* at = text;
  unsigned long number = 0;
  bool digits = false;
  if (at[0] == '0' && at[1] == 'x') {
    for (at += 2;; ++at) {
      const char c = *at;
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) break;
      number = number * 16u + static_cast<unsigned long>(digit);
      digits = true;
    }
  } else {
    for (; *at >= '0' && *at <= '9'; ++at) {
      number = number * 10u + static_cast<unsigned long>(*at - '0');
      digits = true;
    }
  }
  *value = number;
  return digits;
}

unsigned long cpuIdentification(uint32_t cpu) {
  char path[96];
  cpuSysfsPath(path, sizeof path, cpu, "regs/identification/midr_el1");
  unsigned long midr = 0;
  return readSysfsNumber(path, &midr) ? midr : 0;
}

const char* cpuIdentificationName(unsigned long midr) {
  struct Part {
    uint32_t implementerAndPart;  // implementer << 12 | part number
    const char* name;
  };
  static const Part kParts[] = {
      {0x41c05, "Cortex-A5"},
      {0x41c07, "Cortex-A7"},
      {0x41c08, "Cortex-A8"},
      {0x41c09, "Cortex-A9"},
      {0x41c0d, "Cortex-A12"},
      {0x41c0e, "Cortex-A17"},
      {0x41c0f, "Cortex-A15"},
      {0x41d03, "Cortex-A53"},
      {0x41d04, "Cortex-A35"},
      {0x41d05, "Cortex-A55"},
      {0x41d07, "Cortex-A57"},
      {0x41d08, "Cortex-A72"},
      {0x41d09, "Cortex-A73"},
      {0x41d0a, "Cortex-A75"},
      {0x41d0b, "Cortex-A76"},
      {0x41d0d, "Cortex-A77"},
      {0x41d41, "Cortex-A78"},
      {0x41d44, "Cortex-X1"},
      {0x41d46, "Cortex-A510"},
      {0x41d47, "Cortex-A710"},
      {0x41d48, "Cortex-X2"},
      {0x41d4d, "Cortex-A715"},
      {0x41d4e, "Cortex-X3"},
      {0x41d80, "Cortex-A520"},
      {0x41d81, "Cortex-A720"},
      {0x41d82, "Cortex-X4"},
      {0x51800, "Kryo 2xx Gold, a Cortex-A73"},
      {0x51801, "Kryo 2xx Silver, a Cortex-A53"},
      {0x51802, "Kryo 3xx Gold, a Cortex-A75"},
      {0x51803, "Kryo 3xx Silver, a Cortex-A55"},
      {0x51804, "Kryo 4xx Gold, a Cortex-A76"},
      {0x51805, "Kryo 4xx Silver, a Cortex-A55"},
  };
  const uint32_t key = static_cast<uint32_t>(((midr >> 24) & 0xFFu) << 12 | ((midr >> 4) & 0xFFFu));
  for (const Part& part : kParts) {
    if (part.implementerAndPart == key) return part.name;
  }
  return nullptr;
}

int selftestMain(int argc, char** argv) {
  bool bench = false;
  for (int i = 1; i < argc; ++i) {
    if (textEquals(argv[i], "--bench")) {
      bench = true;
    } else if (textEquals(argv[i], "--help") || textEquals(argv[i], "-h")) {
      usage();
      return 0;
    } else {
      out("kestrune-selftest: unknown option '");
      out(argv[i]);
      out("'\n");
      usage();
      return 2;
    }
  }

  outBuild();
  const KernelCpuFeatures cpu = kernelCpuFeatures();
  outCpu(cpu);
  SelftestKernel kernels[kSelftestKernelCount];
  selftestKernels(cpu, kernels);
  outKernels(kernels, kSelftestKernelCount, cpu);

  const double start = monotonicNanoseconds();
  CheckTally tally = {0, 0};
  runChecks(kernels, kSelftestKernelCount, &tally);
  out("checks took ");
  outFixed((monotonicNanoseconds() - start) / 1e9, 1);
  out(" s\n");

  bool benchRan = true;
  if (bench) benchRan = runBench(kernels, kSelftestKernelCount);

  if (tally.failed == 0) {
    out("kestrune-selftest: PASS, all ");
    outDecimal(tally.passed);
    out(" checks\n");
  } else {
    out("kestrune-selftest: FAIL, ");
    outDecimal(tally.failed);
    out(" of ");
    outDecimal(tally.passed + tally.failed);
    out(" checks\n");
  }
  outFlush();
  if (tally.failed != 0) return 1;
  return benchRan ? 0 : 4;
}
