// SPDX-License-Identifier: Apache-2.0
// Per-core timings. Phones mix core types (Cortex-A55 with A76, A510 with
// X3), so every kernel is timed on each CPU of the process's affinity in
// turn, pinned there, beside the in-place memory bound measured the same
// way: each figure is the best of several runs in place, after one run
// that warms the caches and the core's clock.
#include "effect_row.h"
#include "output.h"
#include "platform.h"
#include "selftest.h"
#include "system.h"

namespace {

const uint32_t kSides[] = {256, 1024, 4096};
const uint32_t kLargestSide = 4096;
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
  SelftestBitmap bitmap = selftestBitmap(pixels, side, side, side);
  runEntryPoint(&bitmap);
}

double bestNanosecondsPerPixel(const Subject& subject, uint32_t* pixels, uint32_t side) {
  runSubject(subject, pixels, side);
  double best = 0.0, total = 0.0;
  for (int runs = 0; runs < kMaximumRuns && (runs < kMinimumRuns || total < kMinimumNanoseconds); ++runs) {
    const double start = monotonicNanoseconds();
    runSubject(subject, pixels, side);
    const double elapsed = monotonicNanoseconds() - start;
    if (runs == 0 || elapsed < best) best = elapsed;
    total += elapsed;
  }
  const double pixelCount = static_cast<double>(side) * static_cast<double>(side);
  return best / pixelCount;
}

bool cpuInMask(const uint8_t* mask, uint32_t cpu) { return (mask[cpu / 8] >> (cpu % 8)) & 1u; }

// The core's current clock in kHz, 0 when the kernel does not say.
unsigned long currentKilohertz(uint32_t cpu) {
  char path[96];
  cpuSysfsPath(path, sizeof path, cpu, "cpufreq/scaling_cur_freq");
  unsigned long kilohertz = 0;
  return readSysfsNumber(path, &kilohertz) ? kilohertz : 0;
}

void outMegahertz(unsigned long kilohertz, size_t width) {
  char text[kNumberText];
  outRight(kilohertz != 0 ? decimalText(text, static_cast<uint32_t>(kilohertz / 1000u)) : "-", width);
}

void outCpuHeading(uint32_t cpu) {
  out("cpu ");
  outDecimal(cpu);
  out(": pinned");
  const unsigned long midr = cpuIdentification(cpu);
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
  char path[96];
  unsigned long kilohertz = 0;
  cpuSysfsPath(path, sizeof path, cpu, "cpufreq/cpuinfo_max_freq");
  if (readSysfsNumber(path, &kilohertz) && kilohertz != 0) {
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
  uint32_t x = 0x12345678u;
  for (size_t i = 0; i < count; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    pixels[i] = x;
  }
}

void benchOnCpu(uint32_t cpu, const Subject* subjects, size_t count, uint32_t* pixels, uint32_t largestSide) {
  outCpuHeading(cpu);
  for (uint32_t side : kSides) {
    if (side > largestSide) break;
    fillPattern(pixels, static_cast<size_t>(side) * side);
    double bound = 0.0;
    for (size_t s = 0; s < count; ++s) {
      const double nanoseconds = bestNanosecondsPerPixel(subjects[s], pixels, side);
      if (s == 0) bound = nanoseconds;
      outRow(side, subjects[s].name, nanoseconds, bound, currentKilohertz(cpu));
    }
  }
}

}  // namespace

bool runBench(const SelftestKernel* kernels, size_t count) {
  uint8_t allowed[kCpuMaskBytes];
  long status = getCpuAffinity(allowed);
  if (status != 0) {
    out("bench: sched_getaffinity failed, error ");
    outSigned(static_cast<int32_t>(status));
    outChar('\n');
    return false;
  }

  Subject subjects[kSelftestKernelCount + 2];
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
      return false;
    }
  }

  out("bench: ns per pixel in place, best of at least 3 runs; cycles/px at the clock read after the runs;\n");
  out("bench: x bound = ns/px over the in-place bound (read and write every word once) at that size\n");
  uint32_t pinned = 0;
  for (uint32_t cpu = 0; cpu < kCpuMaskBytes * 8; ++cpu) {
    if (!cpuInMask(allowed, cpu)) continue;
    uint8_t one[kCpuMaskBytes] = {};
    one[cpu / 8] = static_cast<uint8_t>(1u << (cpu % 8));
    uint8_t now[kCpuMaskBytes];
    status = setCpuAffinity(one);
    if (status == 0) status = getCpuAffinity(now);
    if (status == 0 && memcmp(now, one, kCpuMaskBytes) != 0) status = 1;
    if (status != 0) {
      out("cpu ");
      outDecimal(cpu);
      out(": could not be pinned (");
      if (status == 1) {
        out("the affinity did not take");
      } else {
        out("error ");
        outSigned(static_cast<int32_t>(status));
      }
      out("), skipped\n");
      continue;
    }
    ++pinned;
    benchOnCpu(cpu, subjects, subjectCount, pixels, largestSide);
  }
  setCpuAffinity(allowed);
  unmapMemory(pixels, bytes);
  out("bench: ");
  outDecimal(pinned);
  out(" CPUs timed\n");
  return pinned != 0;
}
