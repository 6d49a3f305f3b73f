// SPDX-License-Identifier: Apache-2.0
// Every row kernel of the kernel list, and effectPixels with its own choice
// of kernel ("Dispatched"), through the check core (harness/): all 2^24
// colours, every length at every start offset within a vector with the
// words around kept, the same lengths ending at an inaccessible page, and
// the colours at the edges of the kernels' arithmetic at every position of
// those runs. One GoogleTest case per check and kernel; a kernel this CPU
// cannot run is skipped by name.
#include "effect_kernels.h"

#include <gtest/gtest.h>
#include <stdint.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "check_core.h"
#include "check_runner.h"
#include "effect.h"
#include "effect_avxvnni_emulated.h"
#include "effect_pixel.h"
#include "effect_row.h"
#include "row_kernels.h"

using namespace kestrune;
using namespace kestrune::checks;

namespace {

// The features are read once for the whole run.
const std::vector<checks::CheckKernel>& kernelsOfThisBuild() {
  static const std::vector<checks::CheckKernel> kernels = rowKernels(kernelCpuFeatures());
  return kernels;
}

// Every kernel, and effectPixels with its own choice of kernel: the runs of
// 0..70 words lie on one side of any size below which it would take a
// kernel without asking the CPU, the 2^16-word runs of the colour check on
// the other. On x86 also the AVX-VNNI kernel's steps with its dot product
// in AVX2, which run where the kernel itself cannot.
std::vector<checks::CheckKernel> kernelsUnderTest() {
  std::vector<checks::CheckKernel> kernels = kernelsOfThisBuild();
  kernels.push_back(dispatchedKernel("Dispatched"));
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  const bool avx2Fma = kernelCpuFeatures().avx2 && __builtin_cpu_supports("fma");
  kernels.push_back(
      checks::CheckKernel{"AvxVnniEmulated", effectRowAvxVnniEmulated, avx2Fma, kKernelAvxVnni});
#endif
  return kernels;
}

// One line in every run: which kernels this CPU runs and which it skips.
class KernelReport : public ::testing::Environment {
 public:
  void SetUp() override { printKernelReport(kernelsOfThisBuild()); }
};

[[maybe_unused]] ::testing::Environment* const kKernelReport =
    ::testing::AddGlobalTestEnvironment(new KernelReport);

class EffectKernelTest : public ::testing::TestWithParam<checks::CheckKernel> {
 protected:
  void SetUp() override {
    if (!GetParam().runnable) GTEST_SKIP() << GetParam().name << " does not run on this CPU";
  }
};

struct ColourOutcome {
  std::string kernel;
  bool passed;
  std::string text;
};

void keepColourOutcome(void* context, const CheckOutcome& outcome) {
  static_cast<std::vector<ColourOutcome>*>(context)->push_back(
      ColourOutcome{outcome.name, outcome.passed, outcome.text});
}

// The colour check of every kernel whose EveryColourMatchesScalar this
// process runs, in one pass: each chunk's expected words are computed once
// for all of them. (The sanitized cross builds run the whole program on
// each CPU; elsewhere each process runs one case.)
const std::vector<ColourOutcome>& colourOutcomes() {
  static const std::vector<ColourOutcome> outcomes = [] {
    const std::string prefix = "EveryColourMatchesScalar/";
    std::vector<checks::CheckKernel> selected;
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    for (int s = 0; s < unit.total_test_suite_count(); ++s) {
      const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
      for (int t = 0; t < suite.total_test_count(); ++t) {
        const ::testing::TestInfo& test = *suite.GetTestInfo(t);
        const std::string name = test.name();
        if (!test.should_run() || name.compare(0, prefix.size(), prefix) != 0) continue;
        for (const checks::CheckKernel& kernel : kernelsUnderTest()) {
          if (kernel.runnable && name.substr(prefix.size()) == kernel.name) selected.push_back(kernel);
        }
      }
    }
    std::vector<ColourOutcome> kept;
    checkColours(selected.data(), selected.size(), nullptr, Reporter{keepColourOutcome, &kept});
    return kept;
  }();
  return outcomes;
}

TEST_P(EffectKernelTest, EveryColourMatchesScalar) {
  for (const ColourOutcome& outcome : colourOutcomes()) {
    if (outcome.kernel != GetParam().name) continue;
    EXPECT_TRUE(outcome.passed) << "check colours " << outcome.kernel << ": " << outcome.text;
    return;
  }
  FAIL() << "the colour check did not report " << GetParam().name;
}

TEST_P(EffectKernelTest, EveryLengthAndOffsetRewritesOnlyTheRun) {
  checkLengths(GetParam(), googleTestReporter());
}

// Each length ending exactly at a page this process may not touch, and
// starting right after one: a read or write one word past either end
// faults, whatever code makes it.
TEST_P(EffectKernelTest, EveryLengthStopsAtTheEndOfItsMemory) {
  checkBounds(GetParam(), guardedPage(), googleTestReporter());
}

TEST_P(EffectKernelTest, EdgeColoursAtEveryPositionOfEveryLengthAndOffset) {
  checkEdges(GetParam(), googleTestReporter());
}

// Every length 0..70 at each of the first 16 words of a heap block that
// ends exactly where the run ends. Under AddressSanitizer (the sanitize and
// cross-sanitize stages) a read or write past the block by compiled code,
// the intrinsic tails among it, is reported at every start alignment the
// heap gives; AddressSanitizer instruments no inline assembly, which only
// the inaccessible pages above catch.
TEST_P(EffectKernelTest, EveryLengthAndOffsetStaysInItsHeapBlock) {
  std::mt19937 random(13);
  for (size_t offset = 0; offset <= kMaxOffset; ++offset) {
    for (size_t length = 0; length <= kMaxLength; ++length) {
      std::unique_ptr<uint32_t[]> block(new uint32_t[offset + length]);
      std::vector<uint32_t> original(offset + length);
      for (uint32_t& word : original) word = static_cast<uint32_t>(random());
      std::copy(original.begin(), original.end(), block.get());
      GetParam().row(block.get() + offset, length);
      Message message;
      clearMessage(&message);
      const Raster run = {offset, static_cast<uint32_t>(length), 1, length};
      ASSERT_TRUE(compareRaster(original.data(), block.get(), offset + length, run, &message))
          << "offset " << offset << " length " << length << ": " << message.text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, EffectKernelTest, ::testing::ValuesIn(kernelsUnderTest()),
                         [](const ::testing::TestParamInfo<checks::CheckKernel>& info) {
                           return std::string(info.param.name);
                         });

#if !defined(__x86_64__) && !defined(__i386__) && !defined(__aarch64__)
// Builds that ask the CPU nothing have one kernel: NEON where the compiler
// targets it, the integer row on other 32-bit ARM (there may be no FPU),
// the double steps elsewhere. cpu_x86_test and cpu_arm_test check the
// choice on CPUs that are asked.
TEST(EffectKernelChoice, BuildsWithoutRunTimeChecksTakeTheirOneKernel) {
#if defined(__ARM_NEON)
  const char* expected = "Neon";
#elif defined(__arm__)
  const char* expected = "Integer";
#else
  const char* expected = "Scalar";
#endif
  EXPECT_STREQ(effectKernelName(effectKernelFor(kernelCpuFeatures())), expected);
}
#endif

const uint32_t kColourCount = 1u << 24;

// The exact integer quotient that every kernel builds on agrees with the
// double steps for all colours except kRoundedDownColor, which is one lower.
TEST(EffectIntegerRoute, DiffersFromDoubleStepsOnlyForTheRoundedDownColour) {
  std::vector<uint32_t> differing;
  for (uint32_t c = 0; c < kColourCount; ++c) {
    const int32_t r = static_cast<int32_t>(c >> 16);
    const int32_t g = static_cast<int32_t>((c >> 8) & 0xFF);
    const int32_t b = static_cast<int32_t>(c & 0xFF);
    const int32_t remainder = kLevelBase - (r * kWeightRMicro + g * kWeightGMicro + b * kWeightBMicro);
    const uint32_t level = remainder > 0 ? static_cast<uint32_t>(remainder / kLevelUnit) : 0;
    if ((effectPixel(c) & 0xFF) != level) differing.push_back(c);
  }
  ASSERT_EQ(std::vector<uint32_t>{kRoundedDownColor}, differing);

  const int32_t sum = 240 * kWeightRMicro + 92 * kWeightGMicro + 186 * kWeightBMicro;
  EXPECT_EQ(kLevelBase - kRoundedDownRemainder, sum);
  EXPECT_EQ(0xFF6B6B6Bu, effectPixel(kRoundedDownColor));  // level 107, not 108
}

}  // namespace
