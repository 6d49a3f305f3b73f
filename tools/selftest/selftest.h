// SPDX-License-Identifier: Apache-2.0
// The self-test's parts: the exactness checks (checks.cpp, the check core's
// runner), the per-core timings (bench.cpp) and what they share.
#ifndef KESTRUNE_SELFTEST_SELFTEST_H
#define KESTRUNE_SELFTEST_SELFTEST_H

#include <stddef.h>
#include <stdint.h>

#include "check_kernels.h"

struct CheckTally {
  uint32_t passed;
  uint32_t failed;
};

// Every runnable kernel and the entry point on all 2^24 colours; every
// kernel and the dispatcher on every length 0..70 at every offset with
// guard words around, on the edge colours in every lane, and ending at an
// inaccessible page; the entry point's table of cases. One line per check.
void runChecks(const kestrune::checks::CheckKernel* kernels, size_t count, CheckTally* tally);

// Each runnable kernel, the in-place memory bound and the entry point,
// timed in place at 256^2, 1024^2 and 4096^2 pixels, pinned to each CPU of
// the process's affinity in turn. It stops at the first failing clock
// read; benchFailure says what went wrong, nullptr when nothing did.
enum BenchResult { kBenchDone, kBenchClockFailed, kBenchNoCpu, kBenchNoMemory };
BenchResult runBench(const kestrune::checks::CheckKernel* kernels, size_t count);
const char* benchFailure(BenchResult result);

// xorshift32: the bench's pixels.
inline uint32_t nextRandom(uint32_t* state) {
  uint32_t x = *state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *state = x;
  return x;
}

#endif
