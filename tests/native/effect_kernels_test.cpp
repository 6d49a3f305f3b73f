// SPDX-License-Identifier: Apache-2.0
// Every row kernel against the scalar effectPixel: all 2^24 colours, and
// every head and tail path at every start offset within a vector.
#include <gtest/gtest.h>
#include <stdint.h>
#include <string.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "effect.h"
#include "effect_row.h"
#include "row_kernels.h"

namespace {

void dispatchedRow(uint32_t* pixels, size_t count) {
  effectPixels(pixels, static_cast<uint32_t>(count), count == 0 ? 0 : 1);
}

// Every kernel, and effectPixels with its own choice of kernel.
std::vector<RowKernel> kernelsUnderTest() {
  std::vector<RowKernel> kernels(std::begin(kRowKernels), std::end(kRowKernels));
  kernels.push_back(RowKernel{"Dispatched", dispatchedRow, alwaysRunnable});
  return kernels;
}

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
    if (!GetParam().runnable()) GTEST_SKIP() << GetParam().name << " does not run on this CPU";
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

// Lengths 0..70 from each of the first 16 words of a 64-byte aligned
// buffer: every vector body, scalar tail and misalignment; words outside
// the run keep their value.
TEST_P(EffectKernelTest, EveryLengthAndOffsetRewritesOnlyTheRun) {
  const size_t kMaxLength = 70;
  const size_t kMaxOffset = 15;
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

INSTANTIATE_TEST_SUITE_P(Kernels, EffectKernelTest, ::testing::ValuesIn(kernelsUnderTest()),
                         [](const ::testing::TestParamInfo<RowKernel>& info) {
                           return std::string(info.param.name);
                         });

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
