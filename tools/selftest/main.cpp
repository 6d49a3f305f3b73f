// SPDX-License-Identifier: Apache-2.0
// kestrune-selftest: the library's kernels, dispatcher and entry point,
// checked for exactness on the CPU it runs on, and with --bench timed on
// each core. One static file per ABI, run from adb shell:
//   kestrune-selftest            the checks; exit status 0 when all pass
//   kestrune-selftest --bench    the checks, then the per-core timings
#include "check_core.h"
#include "output.h"
#include "selftest.h"
#include "system.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

using namespace kestrune;

namespace {

#if !defined(__x86_64__) && !defined(__i386__)
// Runs the exactness checks and, when asked, the timings, and turns their outcome into a last line
// of text and an exit status. selftestMain reads the options first, prints the build and the CPU,
// then fills one kernel table from the detected features and hands it to the checks and the bench
// in turn. Text goes through output.h's shared line buffer, so the newline after the verdict
// writes it out before the status is returned. A failed check outranks a failed bench in both the
// last line and the status.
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

// Bits past the end of the name table get no name here; outCpu's hexadecimal value still shows
// them. On arm64, 0x3 prints " fp asimd".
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
  // 0x112d has bits 0, 2, 3, 5, 8 and 12 set and prints "acdfim".
  for (int bit = 0; bit < 26; ++bit) {
    if ((hwcap >> bit) & 1u) outChar(static_cast<char>('a' + bit));
  }
#endif
}
#endif

// Adds `name` to the space-separated list in `missing` unless present
// (armeabi, whose floor asks for nothing, calls it nowhere).
[[maybe_unused]] void addMissing(checks::Message* missing, bool present, const char* name) {
  if (present) return;
  if (missing->length != 0) checks::put(missing, " ");
  checks::put(missing, name);
}

// The ABI's floor as the compiler was told it, asked of the CPU: every
// feature below may be in any of the file's code, the library's kernels
// and tails included, so a CPU without one would stop at its first such
// instruction with a bare SIGILL. `missing` names those this CPU lacks.
void missingFloor(checks::Message* missing) {
  checks::clearMessage(missing);  // armeabi's floor asks for nothing
#if defined(__x86_64__) || defined(__i386__)
  unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
  // 0 where the CPU has no leaf 1, or no cpuid at all: then it has none.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) ecx = edx = 0;
#if defined(__SSE2__)
  addMissing(missing, (edx & (1u << 26)) != 0, "sse2");
#endif
#if defined(__SSSE3__)
  addMissing(missing, (ecx & (1u << 9)) != 0, "ssse3");
#endif
#if defined(__SSE4_1__)
  addMissing(missing, (ecx & (1u << 19)) != 0, "sse4.1");
#endif
#if defined(__SSE4_2__)
  addMissing(missing, (ecx & (1u << 20)) != 0, "sse4.2");
#endif
#if defined(__POPCNT__)
  addMissing(missing, (ecx & (1u << 23)) != 0, "popcnt");
#endif
#elif defined(__aarch64__)
  const unsigned long hwcap = getauxval(kAuxvHwcap);
  addMissing(missing, (hwcap & (1ul << 0)) != 0, "fp");
  addMissing(missing, (hwcap & (1ul << 1)) != 0, "asimd");
#elif defined(__arm__)
  const unsigned long hwcap = getauxval(kAuxvHwcap);
  (void)hwcap;
#if defined(__ARM_FP)
  addMissing(missing, (hwcap & (1ul << 6)) != 0, "vfp");
#if __ARM_ARCH >= 7
  addMissing(missing, (hwcap & (1ul << 13)) != 0, "vfpv3");
#endif
#endif
#if defined(__ARM_NEON)
  addMissing(missing, (hwcap & (1ul << 12)) != 0, "neon");
#endif
#elif defined(__riscv)
  const unsigned long hwcap = getauxval(kAuxvHwcap);
  // One bit per single-letter extension, 'a' at bit 0.
  const auto has = [hwcap](char letter) { return ((hwcap >> (letter - 'a')) & 1u) != 0; };
  (void)has;
#if defined(__riscv_mul)
  addMissing(missing, has('m'), "m");
#endif
#if defined(__riscv_atomic)
  addMissing(missing, has('a'), "a");
#endif
#if defined(__riscv_flen) && __riscv_flen >= 64
  addMissing(missing, has('f') && has('d'), "fd");
#endif
#if defined(__riscv_compressed)
  addMissing(missing, has('c'), "c");
#endif
#if defined(__riscv_vector)
  addMissing(missing, has('v'), "v");
#endif
#endif
}

void outBuild() {
  // The version and ABI macros must be string literals, since they are joined to their neighbours
  // at compile time; the API level is a number and is printed apart.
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
  // NEON is tested first because a NEON build normally defines __ARM_FP too.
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

void outKernels(const checks::CheckKernel* kernels, size_t count, const KernelCpuFeatures& cpu) {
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
const int kExitUsage = 2, kExitClockFailed = 3, kExitBenchFailed = 4, kExitBelowFloor = 5;

void usage() {
  out("usage: kestrune-selftest [--bench]\n"
      "  checks the library's kernels and entry point on this CPU (all 2^24 colours, every\n"
      "  length and offset, the failure paths).\n"
      "  --bench  then times each kernel on each CPU in turn, pinned there\n"
      "exit status: 0 every check passed (and the bench ran); 1 a check failed; 2 an unknown\n"
      "  option; 3 the clock failed, so --bench timed nothing; 4 --bench could not run (no CPU\n"
      "  could be pinned, no memory for its pixels); 5 this CPU lacks a feature every device\n"
      "  of the file's ABI has (named on one line), so nothing was checked; 136 a division\n"
      "  by zero in a compiler helper (128 + SIGFPE)\n");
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
  checks::Message missing;
  missingFloor(&missing);
  if (missing.length != 0) {
    out("kestrune-selftest: this CPU lacks ");
    out(missing.text);
    out(", which this " KESTRUNE_SELFTEST_ABI " file is built to need: nothing checked\n");
    outFlush();
    return kExitBelowFloor;
  }
  const KernelCpuFeatures cpu = kernelCpuFeatures();
  outCpu(cpu);
  checks::CheckKernel kernels[checks::kCheckKernelCount];
  checks::checkKernels(cpu, kernels);
  outKernels(kernels, checks::kCheckKernelCount, cpu);

  double start = 0.0, end = 0.0;
  const long clockStatus = monotonicNanoseconds(&start);
  CheckTally tally = {0, 0};
  runChecks(kernels, checks::kCheckKernelCount, &tally);
  if (clockStatus == 0 && monotonicNanoseconds(&end) == 0) {
    out("checks took ");
    outFixed((end - start) / 1e9, 1);
    out(" s\n");
  }

  const BenchResult benchResult = bench ? runBench(kernels, checks::kCheckKernelCount) : kBenchDone;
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
