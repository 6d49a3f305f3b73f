// SPDX-License-Identifier: Apache-2.0
#include "effect.h"

#include <gtest/gtest.h>
#include <stdint.h>
#include <sys/mman.h>

#include <map>
#include <vector>

#include "effect_kernels.h"
#include "effect_pixel.h"

using namespace kestrune;

namespace {

uint32_t grayWord(uint32_t level) { return 0xFF000000u | level << 16 | level << 8 | level; }

// The double steps restated with every intermediate forced through memory,
// so each operation is rounded on its own whatever the compiler would fuse.
uint32_t referenceLevel(uint32_t r, uint32_t g, uint32_t b) {
  volatile double weightedR = static_cast<double>(r) * 0.298912;
  volatile double weightedG = static_cast<double>(g) * 0.586611;
  volatile double weightedB = static_cast<double>(b) * 0.114478;
  volatile double sum = weightedR + weightedG;
  sum = sum + weightedB;
  volatile double gray = 255.0 - sum;
  return static_cast<uint32_t>(static_cast<int32_t>(gray));
}

struct PixelCase {
  const char* name;
  uint32_t rgb;
  uint32_t level;
};

const PixelCase kPixelCases[] = {
    {"black", 0x000000, 255},          {"white", 0xFFFFFF, 0},  // the sum overshoots 255; truncation keeps 0
    {"gray 1", 0x010101, 253},         {"gray 128", 0x808080, 126},
    {"gray 254", 0xFEFEFE, 0},         {"bits 16-23 only", 0xFF0000, 178},
    {"bits 8-15 only", 0x00FF00, 105}, {"bits 0-7 only", 0x0000FF, 225},
    {"52 86 120", 0x345678, 175},
};

TEST(EffectPixel, EdgeColoursGiveTheirLevelWhateverTheAlpha) {
  for (const PixelCase& c : kPixelCases) {
    for (uint32_t alpha : {0x00u, 0x01u, 0x7Fu, 0x80u, 0xFFu}) {
      EXPECT_EQ(effectPixel(alpha << 24 | c.rgb), grayWord(c.level)) << c.name << " alpha " << alpha;
    }
  }
}

TEST(EffectPixel, EqualFieldsGiveLevel254MinusValue) {
  for (uint32_t v = 1; v <= 254; ++v) {
    EXPECT_EQ(effectPixel(0xFF000000u | v << 16 | v << 8 | v), grayWord(254 - v)) << "v " << v;
  }
}

TEST(EffectPixel, EveryColourMatchesTheDoubleSteps) {
  // All 2^24 colour combinations, each with a different alpha byte.
  uint32_t mismatches = 0;
  for (uint32_t rgb = 0; rgb < (1u << 24); ++rgb) {
    const uint32_t alpha = (rgb * 2654435761u) >> 24;
    const uint32_t expected = grayWord(referenceLevel(rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF));
    const uint32_t actual = effectPixel(alpha << 24 | rgb);
    if (actual != expected && ++mismatches <= 5) {
      ADD_FAILURE() << std::hex << "colour 0x" << rgb << " gave 0x" << actual << ", expected 0x" << expected;
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

const uint32_t kSentinel = 0x5A5A5A5Au;

TEST(EffectPixels, EmptyRasterTouchesNothing) {
  const struct {
    uint32_t width, height;
  } sizes[] = {{0, 0}, {0, 7}, {7, 0}, {0, 0xFFFFFFFFu}, {0xFFFFFFFFu, 0}};
  for (const auto& size : sizes) {
    std::vector<uint32_t> buffer(16, kSentinel);
    effectPixels(buffer.data(), size.width, size.height);
    EXPECT_EQ(buffer, std::vector<uint32_t>(16, kSentinel)) << size.width << " x " << size.height;
  }
}

TEST(EffectPixels, ConvertsEachWordInPlaceAndLeavesTheTail) {
  const uint32_t width = 5, height = 3, tail = 9;
  std::vector<uint32_t> buffer(width * height + tail, kSentinel);
  for (uint32_t i = 0; i < width * height; ++i) {
    buffer[i] = i * 0x01F3A5C7u;  // distinct colours and alphas
  }
  const std::vector<uint32_t> original = buffer;

  effectPixels(buffer.data(), width, height);

  for (uint32_t i = 0; i < width * height; ++i) {
    EXPECT_EQ(buffer[i], effectPixel(original[i])) << "word " << i;
  }
  for (uint32_t i = width * height; i < buffer.size(); ++i) {
    EXPECT_EQ(buffer[i], kSentinel) << "tail word " << i;
  }
}

// Images on either side of the size from which effectPixels asks the CPU
// (below it, the kernel the target guarantees; from it on, the CPU's
// widest), as one row and as rows of 64 with a padded stride: every word
// exact, and the padding kept.
TEST(EffectPixels, ImagesEitherSideOfTheCpuQuestionAreExact) {
  if (kAskCpuMinPixels == 0) GTEST_SKIP() << "this build asks the CPU nothing";
  for (const size_t pixels : {kAskCpuMinPixels - 1, kAskCpuMinPixels, kAskCpuMinPixels + 64}) {
    const uint32_t width = static_cast<uint32_t>(pixels % 64 == 0 ? 64 : pixels);
    const uint32_t height = static_cast<uint32_t>(pixels / width);
    const uint32_t stride = width == 64 ? 67 : width;
    std::vector<uint32_t> buffer(static_cast<size_t>(stride) * height, kSentinel);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x)
        buffer[static_cast<size_t>(y) * stride + x] = (y * width + x) * 0x9E3779B1u;
    }
    const std::vector<uint32_t> original = buffer;
    effectPixels(buffer.data(), width, height, stride);
    for (size_t i = 0; i < buffer.size(); ++i) {
      const bool isPixel = i % stride < width;
      ASSERT_EQ(buffer[i], isPixel ? effectPixel(original[i]) : kSentinel)
          << pixels << " pixels, " << width << " x " << height << ", word " << i;
    }
  }
}

// Which kernel an image gets, without a clock: every output is exact
// whichever kernel runs, so a choice gone wrong (the floor kernel for every
// large image) shows only here. Each row: the image's size and whether the
// CPU is asked, which decides the kernel (the CPU's when asked, the
// target's otherwise). The sizes are literal, so that moving the threshold
// shows too; rows whose width alone, or whose pixel count cut to 32 bits,
// sits on the other side of it tell the pixel count from either.
struct ImageChoiceCase {
  uint32_t width;
  uint32_t height;
  bool asksTheCpu;
};

void expectImageChoices(const ImageChoiceCase* cases, size_t count, const KernelCpuFeatures& target,
                        const KernelCpuFeatures& cpu, EffectKernel targetKernel, EffectKernel cpuKernel) {
  for (size_t i = 0; i < count; ++i) {
    const ImageChoiceCase& c = cases[i];
    bool asked = false;
    const EffectKernel kernel = effectKernelForImage(c.width, c.height, target, [&asked, &cpu] {
      asked = true;
      return cpu;
    });
    EXPECT_EQ(asked, c.asksTheCpu) << c.width << " x " << c.height;
    EXPECT_STREQ(effectKernelName(kernel), effectKernelName(c.asksTheCpu ? cpuKernel : targetKernel))
        << c.width << " x " << c.height;
  }
}

#if defined(__x86_64__) || defined(__i386__)
TEST(EffectKernelForImage, X86AsksTheCpuFrom2To15Pixels) {
  const ImageChoiceCase cases[] = {
      {0, 0, false},          {1, 1, false},          {32767, 1, false},       {1, 32767, false},
      {181, 181, false},      {255, 128, false},      {32768, 1, true},        {1, 32768, true},
      {256, 128, true},       {128, 256, true},       {4096, 4096, true},      {1u << 25, 1, true},
      {0xFFFFFFFFu, 1, true}, {1, 0xFFFFFFFFu, true}, {0, 0xFFFFFFFFu, false},
  };
  // What Android's x86 ABIs guarantee, and a CPU with every family.
  KernelCpuFeatures target = {};
  target.sse2 = target.ssse3 = true;
  KernelCpuFeatures cpu = target;
  cpu.avx2 = cpu.avx512bw = cpu.avx512vnni = true;
  expectImageChoices(cases, sizeof cases / sizeof cases[0], target, cpu, kKernelSsse3, kKernelAvx512Vnni);
}
#elif defined(__aarch64__)
TEST(EffectKernelForImage, Arm64AsksTheCpuFrom256Pixels) {
  const ImageChoiceCase cases[] = {
      {0, 0, false},   {1, 1, false},      {255, 1, false},        {1, 255, false},
      {15, 17, false}, {256, 1, true},     {1, 256, true},         {16, 16, true},
      {8, 32, true},   {4096, 4096, true}, {0xFFFFFFFFu, 1, true}, {0, 0xFFFFFFFFu, false},
  };
  KernelCpuFeatures target = {};
  KernelCpuFeatures cpu = {};
  cpu.dotProduct = true;
  expectImageChoices(cases, sizeof cases / sizeof cases[0], target, cpu, kKernelNeon, kKernelNeonDot);
}
#else
TEST(EffectKernelForImage, ThisBuildTakesItsOneChoiceForEveryImage) {
  // Nothing is read at run time here, so any image may ask.
  const ImageChoiceCase cases[] = {{0, 0, true}, {1, 1, true}, {4096, 4096, true}};
  const EffectKernel only = effectKernelFor(KernelCpuFeatures());
  expectImageChoices(cases, sizeof cases / sizeof cases[0], KernelCpuFeatures(), KernelCpuFeatures(), only,
                     only);
}
#endif

// Pixel counts past 2^32 still count as large images where size_t can hold
// them: cut to 32 bits, 65536 x 65536 would be 0 pixels.
TEST(EffectKernelForImage, PixelCountsPast2To32AskTheCpu) {
  if (sizeof(size_t) < 8) GTEST_SKIP() << "no image of 2^32 pixels fits a 32-bit address space";
  if (kAskCpuMinPixels == 0) GTEST_SKIP() << "this build asks the CPU nothing";
  const ImageChoiceCase cases[] = {
      {65536, 65536, true}, {1u << 31, 2, true}, {2, 1u << 31, true}, {0x80000000u, 4, true}};
  KernelCpuFeatures target = kernelTargetFeatures();
  expectImageChoices(cases, sizeof cases / sizeof cases[0], target, target, effectKernelFor(target),
                     effectKernelFor(target));
}

// Each entry of the kernel list dispatches to the row its name names
// (Neon to effectRowNeon): an entry that ran another kernel's row would
// keep every output exact and go unseen elsewhere.
TEST(EffectKernelDispatch, EveryKernelRunsItsOwnRow) {
  const auto rowName = [](EffectRowFunction given) -> const char* {
#define KESTRUNE_ROW_NAME(name, row, check) \
  if (given == &effectRow##name) return "effectRow" #name;
    KESTRUNE_EFFECT_KERNELS(KESTRUNE_ROW_NAME)
#undef KESTRUNE_ROW_NAME
    return "a row of no entry's name";
  };
#define KESTRUNE_DISPATCHED(name, row, check)                                                    \
  {                                                                                              \
    EffectRowFunction dispatched = nullptr;                                                      \
    effectKernelDispatch(kKernel##name, [&dispatched](EffectRowFunction r) { dispatched = r; }); \
    EXPECT_STREQ(rowName(dispatched), "effectRow" #name) << "kernel " #name;                     \
  }
  KESTRUNE_EFFECT_KERNELS(KESTRUNE_DISPATCHED)
#undef KESTRUNE_DISPATCHED
}

// Packed rows run as one, padded rows one by one, a single row whatever
// the stride: each pixel is converted where it lies, every other word
// keeps its value.
TEST(EffectPixels, StridedRowsConvertOnlyTheirPixels) {
  const struct {
    uint32_t width, height;
    size_t strideWords;
  } layouts[] = {{5, 3, 5}, {5, 3, 8}, {33, 4, 35}, {17, 1, 1000}, {0, 3, 4}, {6, 0, 9}};
  for (const auto& layout : layouts) {
    std::vector<uint32_t> buffer(layout.strideWords * (layout.height + 1));
    for (size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<uint32_t>(i) * 0x9E3779B1u;
    const std::vector<uint32_t> original = buffer;

    effectPixels(buffer.data(), layout.width, layout.height, layout.strideWords);

    for (size_t i = 0; i < buffer.size(); ++i) {
      const bool isPixel = i / layout.strideWords < layout.height && i % layout.strideWords < layout.width;
      ASSERT_EQ(buffer[i], isPixel ? effectPixel(original[i]) : original[i])
          << layout.width << " x " << layout.height << " stride " << layout.strideWords << ": word " << i;
    }
  }
}

// Rows as far apart as the largest stride a bitmap can report (2^32 - 4
// bytes): the last of six rows starts more than 2^32 words in, where a row
// offset computed in 32 bits would wrap into row 0's padding. The rows lie
// in a sparse reservation; only the pages written here get memory.
TEST(EffectPixels, RowsMoreThan2To32WordsInAreConvertedWhereTheyLie) {
  if (sizeof(void*) < 8) GTEST_SKIP() << "needs a 64-bit address space";
  const size_t strideWords = 0xFFFFFFFCu / 4;
  const uint32_t width = 9, height = 6;
  const uint64_t wrap = uint64_t{1} << 32;
  ASSERT_GT((height - 1) * static_cast<uint64_t>(strideWords), wrap);
  const size_t bytes = strideWords * height * sizeof(uint32_t);
  void* reservation =
      mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (reservation == MAP_FAILED)
    GTEST_SKIP() << "cannot reserve " << (bytes >> 30) << " GiB of address space";
  uint32_t* words = static_cast<uint32_t*>(reservation);

  // Every pixel, the words around each row, and where each row past 2^32
  // words would land if its offset wrapped.
  std::map<size_t, uint32_t> watched;
  const auto watch = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) watched[i] = static_cast<uint32_t>(i) * 0x9E3779B1u + 1;
  };
  for (uint32_t y = 0; y < height; ++y) {
    const size_t start = y * strideWords;
    watch(y == 0 ? 0 : start - 4, start + width + 4);
    if (start >= wrap) watch(start % wrap - 4, start % wrap + width + 4);
  }
  for (const auto& word : watched) words[word.first] = word.second;

  effectPixels(words, width, height, strideWords);

  for (const auto& word : watched) {
    const bool isPixel = word.first % strideWords < width;
    ASSERT_EQ(words[word.first], isPixel ? effectPixel(word.second) : word.second) << "word " << word.first;
  }
  munmap(reservation, bytes);
}

}  // namespace
