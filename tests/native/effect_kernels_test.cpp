// SPDX-License-Identifier: Apache-2.0
// Every row kernel of the kernel list against the scalar effectPixel: all
// 2^24 colours, every head and tail path at every start offset within a
// vector, and the colours at the edges of the kernels' arithmetic at every
// position of those runs. A kernel this CPU cannot run is skipped by name.
#include "effect_kernels.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "effect.h"
#include "effect_row.h"
#include "row_kernels.h"

using namespace kestrune;

namespace {

// The features are read once for the whole run.
const std::vector<RowKernel>& kernelsOfThisBuild() {
  static const std::vector<RowKernel> kernels = rowKernels(kernelCpuFeatures());
  return kernels;
}

void dispatchedRow(uint32_t* pixels, size_t count) {
  effectPixels(pixels, static_cast<uint32_t>(count), count == 0 ? 0 : 1);
}

// Every kernel, and effectPixels with its own choice of kernel.
std::vector<RowKernel> kernelsUnderTest() {
  std::vector<RowKernel> kernels = kernelsOfThisBuild();
  kernels.push_back(RowKernel{"Dispatched", dispatchedRow, true, effectKernelFor(kernelCpuFeatures())});
  return kernels;
}

// One line in every run: which kernels this CPU runs and which it skips.
class KernelReport : public ::testing::Environment {
 public:
  void SetUp() override { printKernelReport(kernelsOfThisBuild()); }
};

[[maybe_unused]] ::testing::Environment* const kKernelReport =
    ::testing::AddGlobalTestEnvironment(new KernelReport);

const size_t kColourCount = size_t{1} << 24;

// Every colour once, in order, under a random alpha; and its scalar result.
struct AllColours {
  std::vector<uint32_t> input;
  std::vector<uint32_t> expected;
};

const AllColours& allColours() {
  static const AllColours colours = [] {
    AllColours all;
    all.input.resize(kColourCount);
    all.expected.resize(kColourCount);
    std::mt19937 random(20261220);
    for (size_t c = 0; c < kColourCount; ++c) {
      all.input[c] = (static_cast<uint32_t>(random()) & 0xFF000000u) | static_cast<uint32_t>(c);
    }
    for (size_t c = 0; c < kColourCount; ++c) all.expected[c] = effectPixel(all.input[c]);
    return all;
  }();
  return colours;
}

class EffectKernelTest : public ::testing::TestWithParam<RowKernel> {
 protected:
  void SetUp() override {
    if (!GetParam().runnable) GTEST_SKIP() << GetParam().name << " does not run on this CPU";
  }
};

TEST_P(EffectKernelTest, EveryColourMatchesScalar) {
  const AllColours& all = allColours();
  std::vector<uint32_t> pixels = all.input;
  GetParam().row(pixels.data(), pixels.size());
  if (memcmp(pixels.data(), all.expected.data(), kColourCount * sizeof(uint32_t)) == 0) return;
  size_t wrong = 0;
  for (size_t c = 0; c < kColourCount; ++c) {
    if (pixels[c] == all.expected[c]) continue;
    if (++wrong <= 5) {
      ADD_FAILURE() << std::hex << "colour 0x" << all.input[c] << ": got 0x" << pixels[c] << ", scalar 0x"
                    << all.expected[c];
    }
  }
  FAIL() << wrong << " colours differ";
}

// The runs that reach every vector body, tail path and misalignment of
// every kernel: lengths 0..70 from each of the first 16 words.
const size_t kMaxLength = 70;
const size_t kMaxOffset = 15;

// Lengths 0..70 from each of the first 16 words of a 64-byte aligned
// buffer: every vector body, scalar tail and misalignment; words outside
// the run keep their value.
TEST_P(EffectKernelTest, EveryLengthAndOffsetRewritesOnlyTheRun) {
  alignas(64) uint32_t buffer[kMaxOffset + kMaxLength + 16];
  uint32_t original[sizeof(buffer) / sizeof(buffer[0])];
  std::mt19937 random(7);
  for (uint32_t& word : original) word = static_cast<uint32_t>(random());
  // The rounded-down colour somewhere in every run long enough for a vector.
  original[kMaxOffset + 5] = 0x12000000u | kRoundedDownColor;

  for (size_t offset = 0; offset <= kMaxOffset; ++offset) {
    for (size_t length = 0; length <= kMaxLength; ++length) {
      memcpy(buffer, original, sizeof(buffer));
      GetParam().row(buffer + offset, length);
      for (size_t i = 0; i < sizeof(buffer) / sizeof(buffer[0]); ++i) {
        const bool inRun = i >= offset && i < offset + length;
        const uint32_t want = inRun ? effectPixel(original[i]) : original[i];
        ASSERT_EQ(want, buffer[i]) << "offset " << offset << " length " << length << " word " << i;
      }
    }
  }
}

// Every length 0..70 at each of the first 16 words of a heap block that
// ends exactly where the run ends: a kernel that reads or writes one word
// past its run touches memory it does not own, which AddressSanitizer
// reports (the buffers above leave room after every run).
TEST_P(EffectKernelTest, EveryLengthStopsAtTheEndOfItsMemory) {
  std::mt19937 random(13);
  for (size_t offset = 0; offset <= kMaxOffset; ++offset) {
    for (size_t length = 0; length <= kMaxLength; ++length) {
      std::unique_ptr<uint32_t[]> block(new uint32_t[offset + length]);
      std::vector<uint32_t> original(offset + length);
      for (uint32_t& word : original) word = static_cast<uint32_t>(random());
      std::copy(original.begin(), original.end(), block.get());
      GetParam().row(block.get() + offset, length);
      for (size_t i = 0; i < offset + length; ++i) {
        const uint32_t want = i >= offset ? effectPixel(original[i]) : original[i];
        ASSERT_EQ(want, block[i]) << "offset " << offset << " length " << length << " word " << i;
      }
    }
  }
}

// The colours where the kernels' arithmetic turns: white (the one sum
// above 255 * 10^6, clamped to level 0), black, the rounded-down colour and
// each colour field alone at 255.
const uint32_t kEdgeColours[] = {0xFFFFFF, 0x000000, kRoundedDownColor, 0xFF0000, 0x00FF00, 0x0000FF};

// Each edge colour under a random alpha at every position of every run of
// lengths 0..70 from each of the first 16 words, among random words: every
// vector body and every tail path meets each of them in every lane.
TEST_P(EffectKernelTest, EdgeColoursAtEveryPositionOfEveryLengthAndOffset) {
  const size_t kWords = kMaxOffset + kMaxLength + 16;
  alignas(64) uint32_t buffer[kWords];
  uint32_t original[kWords];
  uint32_t converted[kWords];
  std::mt19937 random(11);
  for (size_t i = 0; i < kWords; ++i) {
    original[i] = static_cast<uint32_t>(random());
    converted[i] = effectPixel(original[i]);
  }

  for (const uint32_t colour : kEdgeColours) {
    for (size_t offset = 0; offset <= kMaxOffset; ++offset) {
      for (size_t length = 0; length <= kMaxLength; ++length) {
        for (size_t position = offset; position < offset + length; ++position) {
          const uint32_t edge = (static_cast<uint32_t>(random()) & 0xFF000000u) | colour;
          memcpy(buffer, original, sizeof(buffer));
          buffer[position] = edge;
          GetParam().row(buffer + offset, length);
          for (size_t i = 0; i < kWords; ++i) {
            const bool inRun = i >= offset && i < offset + length;
            const uint32_t want = i == position ? effectPixel(edge) : inRun ? converted[i] : original[i];
            if (buffer[i] == want) continue;
            FAIL() << std::hex << "colour 0x" << edge << " at word " << std::dec << position << ", offset "
                   << offset << " length " << length << ": word " << i << " is 0x" << std::hex << buffer[i]
                   << ", scalar 0x" << want;
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, EffectKernelTest, ::testing::ValuesIn(kernelsUnderTest()),
                         [](const ::testing::TestParamInfo<RowKernel>& info) {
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
