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

using namespace kestrune;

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
    const unsigned int subleafs = eax;
    out(", leaf 7 ebx ");
    outHex(ebx, 8);
    out(" ecx ");
    outHex(ecx, 8);
    if (subleafs >= 1) {
      __cpuid_count(7, 1, eax, ebx, ecx, edx);
      out(", leaf 7.1 eax ");
      outHex(eax, 8);
    }
  }
  outChar('\n');
  out("cpu:");
#define KESTRUNE_OUT_FEATURE(name) \
  if (cpu.name) out(" " #name);
  KESTRUNE_CPU_X86_FEATURES(KESTRUNE_OUT_FEATURE)
#undef KESTRUNE_OUT_FEATURE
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
  out(effectKernelName(effectKernelFor(cpu)));
  outChar('\n');
}

// Exit statuses besides 0 and 1; runtime.cpp's raise exits 128 + signal.
const int kExitUsage = 2, kExitClockFailed = 3, kExitBenchFailed = 4;

void usage() {
  out("usage: kestrune-selftest [--bench]\n"
      "  checks the library's kernels and entry point on this CPU (all 2^24 colours, every\n"
      "  length and offset, the failure paths).\n"
      "  --bench  then times each kernel on each CPU in turn, pinned there\n"
      "exit status: 0 every check passed (and the bench ran); 1 a check failed; 2 an unknown\n"
      "  option; 3 the clock failed, so --bench timed nothing; 4 --bench could not run (no CPU\n"
      "  could be pinned, no memory for its pixels); 136 a division by zero in a compiler\n"
      "  helper (128 + SIGFPE)\n");
}

}  // namespace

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
      return kExitUsage;
    }
  }

  outBuild();
  const KernelCpuFeatures cpu = kernelCpuFeatures();
  outCpu(cpu);
  SelftestKernel kernels[kSelftestKernelCount];
  selftestKernels(cpu, kernels);
  outKernels(kernels, kSelftestKernelCount, cpu);

  double start = 0.0, end = 0.0;
  const long clockStatus = monotonicNanoseconds(&start);
  CheckTally tally = {0, 0};
  runChecks(kernels, kSelftestKernelCount, &tally);
  if (clockStatus == 0 && monotonicNanoseconds(&end) == 0) {
    out("checks took ");
    outFixed((end - start) / 1e9, 1);
    out(" s\n");
  }

  const BenchResult benchResult = bench ? runBench(kernels, kSelftestKernelCount) : kBenchDone;
  const char* benchFailed = benchFailure(benchResult);

  // The last line says whether everything asked for was done.
  out("kestrune-selftest: ");
  if (tally.failed != 0) {
    out("FAIL, ");
    outDecimal(tally.failed);
    out(" of ");
    outDecimal(tally.passed + tally.failed);
    out(" checks");
    if (benchFailed != nullptr) out("; the bench failed too");
  } else if (benchFailed != nullptr) {
    out("BENCH FAILED (");
    out(benchFailed);
    out("), all ");
    outDecimal(tally.passed);
    out(" checks passed");
  } else {
    out("PASS, all ");
    outDecimal(tally.passed);
    out(" checks");
  }
  outChar('\n');
  outFlush();
  if (tally.failed != 0) return 1;
  if (benchResult == kBenchClockFailed) return kExitClockFailed;
  return benchFailed == nullptr ? 0 : kExitBenchFailed;
}
