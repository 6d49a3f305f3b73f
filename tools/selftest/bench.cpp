// SPDX-License-Identifier: Apache-2.0
// Per-core timings. Phones mix core types (Cortex-A55 with A76, A510 with
// X3), so every kernel is timed on each CPU of the process's affinity in
// turn, pinned there, beside the in-place memory bound measured the same
// way: each figure is the best of several runs in place, after one run
// that warms the caches and the core's clock.
#include "bitmap.h"
#include "effect_row.h"
#include "output.h"
#include "recording_entry_platform.h"
#include "selftest.h"
#include "system.h"

using namespace kestrune;

namespace {

const uint32_t kSides[] = {1, 16, 64, 256, 1024, 4096};
const uint32_t kLargestSide = 4096;
// Below this side only the bound and the entry point are timed: what a call
// of effectNative costs besides its pixels (at 1 x 1, ns/px is ns per call).
const uint32_t kKernelSides = 256;
// Each timed run makes this many pixels' worth of calls, at least one, so
// that the clock's resolution does not show on small bitmaps.
const size_t kPixelsPerRun = 65536;
// Runs per figure: at least this many, and more until this much time has
// gone by (a few hundred runs of the small sizes on a phone).
const int kMinimumRuns = 3;
const int kMaximumRuns = 1000;
const double kMinimumNanoseconds = 25e6;

// The table's columns.
const size_t kSizeWidth = 11, kNameWidth = 14, kNanosecondsWidth = 9, kCyclesWidth = 11, kRatioWidth = 9,
             kMegahertzWidth = 7;

// Reads and writes every word once, as the kernels do at the least; the
// compiler vectorises it with what the build's baseline allows.
void memoryBoundRow(uint32_t* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) pixels[i] = ~pixels[i];
}

struct Subject {
  const char* name;
  void (*row)(uint32_t* pixels, size_t count);  // nullptr: the entry point
};

void runSubject(const Subject& subject, uint32_t* pixels, uint32_t side) {
  if (subject.row != nullptr) {
    subject.row(pixels, static_cast<size_t>(side) * side);
    return;
  }
  RecordingBitmap bitmap = recordingBitmap(pixels, side, side, side);
  checks::runEntryPoint(KESTRUNE_EFFECT_NATIVE, &bitmap);
}

// The best run's ns per pixel into *nanoseconds; 0, or the clock's -errno
// (a figure without a clock would read 0 and run to kMaximumRuns).
long bestNanosecondsPerPixel(const Subject& subject, uint32_t* pixels, uint32_t side, double* nanoseconds) {
  const size_t pixelCount = static_cast<size_t>(side) * side;
  // Doubled rather than divided: 32-bit ARM has no divide instruction, and
  // the self-test links no helper routine for one.
  size_t calls = 1;
  while (calls * pixelCount < kPixelsPerRun) calls *= 2;
  runSubject(subject, pixels, side);
  double best = 0.0, total = 0.0;
  for (int runs = 0; runs < kMaximumRuns && (runs < kMinimumRuns || total < kMinimumNanoseconds); ++runs) {
    double start = 0.0, end = 0.0;
    long status = monotonicNanoseconds(&start);
    for (size_t call = 0; call < calls; ++call) runSubject(subject, pixels, side);
    if (status == 0) status = monotonicNanoseconds(&end);
    if (status != 0) return status;
    const double elapsed = end - start;
    if (runs == 0 || elapsed < best) best = elapsed;
    total += elapsed;
  }
  *nanoseconds = best / (static_cast<double>(calls) * static_cast<double>(pixelCount));
  return 0;
}

// "/sys/devices/system/cpu/cpuN/" + tail into path.
void cpuSysfsPath(char* path, size_t size, uint32_t cpu, const char* tail) {
  char number[kNumberText];
  const char* parts[] = {"/sys/devices/system/cpu/cpu", decimalText(number, cpu), "/", tail};
  size_t at = 0;
  for (const char* part : parts) {
    for (; *part != '\0' && at + 1 < size; ++part) path[at++] = *part;
  }
  path[at] = '\0';
}

// The number at the start of /sys/devices/system/cpu/cpuN/<tail>
// (decimal, or hexadecimal after 0x); 0 when it cannot be read.
unsigned long cpuSysfsNumber(uint32_t cpu, const char* tail) {
  char path[96];
  cpuSysfsPath(path, sizeof path, cpu, tail);
  char text[64];
  if (readSmallFile(path, text, sizeof text) <= 0) return 0;
  const char* at = text;
  unsigned long number = 0;
  if (at[0] == '0' && at[1] == 'x') {
    for (at += 2;; ++at) {
      const char c = *at;
      const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
      if (digit < 0) break;
      number = number * 16u + static_cast<unsigned long>(digit);
    }
  } else {
    for (; *at >= '0' && *at <= '9'; ++at) {
      number = number * 10u + static_cast<unsigned long>(*at - '0');
    }
  }
  return number;
}

// A name for an ARM core's identification register (MIDR), or nullptr.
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

bool cpuInMask(const CpuMask& mask, uint32_t cpu) { return (mask.bits[cpu / 8] >> (cpu % 8)) & 1u; }

// The core's current clock in kHz, 0 when the kernel does not say.
unsigned long currentKilohertz(uint32_t cpu) { return cpuSysfsNumber(cpu, "cpufreq/scaling_cur_freq"); }

void outMegahertz(unsigned long kilohertz, size_t width) {
  char text[kNumberText];
  outRight(kilohertz != 0 ? decimalText(text, static_cast<uint32_t>(kilohertz / 1000u)) : "-", width);
}

void outCpuHeading(uint32_t cpu) {
  out("cpu ");
  outDecimal(cpu);
  out(": pinned");
  // The identification register on ARM, from the kernel's sysfs.
  const unsigned long midr = cpuSysfsNumber(cpu, "regs/identification/midr_el1");
  if (midr != 0) {
    out(", midr ");
    outHex(midr, 8);
    const char* name = cpuIdentificationName(midr);
    if (name != nullptr) {
      out(" (");
      out(name);
      outChar(')');
    }
  }
  const unsigned long kilohertz = cpuSysfsNumber(cpu, "cpufreq/cpuinfo_max_freq");
  if (kilohertz != 0) {
    out(", up to ");
    outDecimal(static_cast<uint32_t>(kilohertz / 1000u));
    out(" MHz");
  } else {
    out(", clock not readable: no cycles/px");
  }
  outChar('\n');
  out("  ");
  outLeft("size", kSizeWidth);
  outLeft("kernel", kNameWidth);
  outRight("ns/px", kNanosecondsWidth);
  outRight("cycles/px", kCyclesWidth);
  outRight("x bound", kRatioWidth);
  outRight("MHz", kMegahertzWidth);
  outChar('\n');
}

void outRow(uint32_t side, const char* name, double nanoseconds, double bound, unsigned long kilohertz) {
  char text[kNumberText];
  char size[kNumberText * 2 + 1];
  const char* digits = decimalText(text, side);
  size_t at = 0;
  for (int copy = 0; copy < 2; ++copy) {
    for (const char* d = digits; *d != '\0'; ++d) size[at++] = *d;
    if (copy == 0) size[at++] = 'x';
  }
  size[at] = '\0';
  out("  ");
  outLeft(size, kSizeWidth);
  outLeft(name, kNameWidth);
  outRight(fixedText(text, nanoseconds, 3), kNanosecondsWidth);
  const double cycles = nanoseconds * static_cast<double>(kilohertz) / 1e6;
  outRight(kilohertz != 0 ? fixedText(text, cycles, 2) : "-", kCyclesWidth);
  outRight(fixedText(text, nanoseconds / bound, 2), kRatioWidth);
  outMegahertz(kilohertz, kMegahertzWidth);
  outChar('\n');
}

void fillPattern(uint32_t* pixels, size_t count) {
  uint32_t state = 0x12345678u;
  for (size_t i = 0; i < count; ++i) pixels[i] = nextRandom(&state);
}

// 0, or the clock's -errno.
long benchOnCpu(uint32_t cpu, const Subject* subjects, size_t count, uint32_t* pixels, uint32_t largestSide) {
  outCpuHeading(cpu);
  for (uint32_t side : kSides) {
    if (side > largestSide) break;
    fillPattern(pixels, static_cast<size_t>(side) * side);
    double bound = 0.0;
    for (size_t s = 0; s < count; ++s) {
      const bool kernel = s != 0 && subjects[s].row != nullptr;
      if (kernel && side < kKernelSides) continue;
      double nanoseconds = 0.0;
      const long status = bestNanosecondsPerPixel(subjects[s], pixels, side, &nanoseconds);
      if (status != 0) return status;
      if (s == 0) bound = nanoseconds;
      outRow(side, subjects[s].name, nanoseconds, bound, currentKilohertz(cpu));
    }
  }
  return 0;
}

BenchResult clockFailed(long status) {
  out("bench: clock_gettime(CLOCK_MONOTONIC) failed, error ");
  outSigned(static_cast<int32_t>(status));
  out(": the bench stops here\n");
  return kBenchClockFailed;
}

}  // namespace

const char* benchFailure(BenchResult result) {
  switch (result) {
    case kBenchDone:
      return nullptr;
    case kBenchClockFailed:
      return "the clock failed";
    case kBenchNoCpu:
      return "no CPU could be pinned";
    case kBenchNoMemory:
      return "no memory for its pixels";
  }
  return "?";
}

BenchResult runBench(const checks::CheckKernel* kernels, size_t count) {
  // Every figure needs the clock: asked once before anything is timed.
  double clockProbe = 0.0;
  long status = monotonicNanoseconds(&clockProbe);
  if (status != 0) return clockFailed(status);

  CpuMask allowed;
  status = getCpuAffinity(&allowed);
  if (status != 0) {
    out("bench: sched_getaffinity failed, error ");
    outSigned(static_cast<int32_t>(status));
    out(" (CPU masks of ");
    outDecimal(static_cast<uint32_t>(kCpuMaskFirstBytes));
    out(" to ");
    outDecimal(static_cast<uint32_t>(kCpuMaskMostBytes));
    out(" bytes tried)\n");
    return kBenchNoCpu;
  }
  if (allowed.bytes != kCpuMaskFirstBytes) {
    out("bench: a CPU mask of ");
    outDecimal(static_cast<uint32_t>(allowed.bytes));
    out(" bytes, for more than ");
    outDecimal(static_cast<uint32_t>(allowed.bytes / 2 * 8));
    out(" possible CPUs\n");
  }

  Subject subjects[checks::kCheckKernelCount + 2];
  size_t subjectCount = 0;
  subjects[subjectCount++] = Subject{"bound", memoryBoundRow};
  for (size_t k = 0; k < count; ++k) {
    if (kernels[k].runnable) subjects[subjectCount++] = Subject{kernels[k].name, kernels[k].row};
  }
  subjects[subjectCount++] = Subject{"effectNative", nullptr};

  uint32_t largestSide = kLargestSide;
  size_t bytes = static_cast<size_t>(largestSide) * largestSide * sizeof(uint32_t);
  uint32_t* pixels = static_cast<uint32_t*>(mapMemory(bytes));
  if (pixels == nullptr) {
    out("bench: no room for 4096 x 4096 pixels (64 MiB); up to 1024 x 1024\n");
    largestSide = 1024;
    bytes = static_cast<size_t>(largestSide) * largestSide * sizeof(uint32_t);
    pixels = static_cast<uint32_t*>(mapMemory(bytes));
    if (pixels == nullptr) {
      out("bench: no room for 1024 x 1024 pixels either\n");
      return kBenchNoMemory;
    }
  }

  out("bench: ns per pixel in place, best of at least 3 runs; cycles/px at the clock read after the runs;\n");
  out("bench: x bound = ns/px over the in-place bound (read and write every word once) at that size\n");
  uint32_t pinned = 0;
  status = 0;
  for (uint32_t cpu = 0; cpu < allowed.bytes * 8 && status == 0; ++cpu) {
    if (!cpuInMask(allowed, cpu)) continue;
    CpuMask one = {};
    one.bytes = allowed.bytes;
    one.bits[cpu / 8] = static_cast<uint8_t>(1u << (cpu % 8));
    CpuMask now;
    long pinning = setCpuAffinity(one);
    if (pinning == 0) pinning = getCpuAffinity(&now);
    if (pinning == 0 && memcmp(now.bits, one.bits, sizeof one.bits) != 0) pinning = 1;
    if (pinning != 0) {
      out("cpu ");
      outDecimal(cpu);
      out(": could not be pinned (");
      if (pinning == 1) {
        out("the affinity did not take");
      } else {
        out("error ");
        outSigned(static_cast<int32_t>(pinning));
      }
      out("), skipped\n");
      continue;
    }
    ++pinned;
    status = benchOnCpu(cpu, subjects, subjectCount, pixels, largestSide);
  }
  setCpuAffinity(allowed);
  unmapMemory(pixels, bytes);
  if (status != 0) return clockFailed(status);
  out("bench: ");
  outDecimal(pinned);
  out(" CPUs timed\n");
  return pinned != 0 ? kBenchDone : kBenchNoCpu;
}
