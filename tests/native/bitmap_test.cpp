// SPDX-License-Identifier: Apache-2.0
// The entry point against the recording platform: the check core's
// table of entry cases (harness/), one GoogleTest case each, and what the
// core does not check: all 2^24 colours in one bitmap, the misaligned
// stack of old x86 callers, eight threads. The same cases run on the entry
// point linked into the test (bitmap_test) and on a built libkestrune.so
// loaded as the JVM loads it (bitmap_loader_test).
#include <android/bitmap.h>
#include <android/log.h>
#include <gtest/gtest.h>
#include <stdint.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "check_core.h"
#include "check_runner.h"
#include "effect.h"
#include "effect_pixel.h"
#include "entry_point.h"
#include "recording_entry_platform.h"
#include "recording_platform.h"

using namespace kestrune;
using checks::EntryCase;

namespace kestrune {
namespace checks {

// GoogleTest prints an entry case by its name.
void PrintTo(const EntryCase& entryCase, std::ostream* out) { *out << entryCase.name; }

}  // namespace checks
}  // namespace kestrune

namespace {

using Calls = std::vector<checks::PlatformCall>;
const Calls kFullRun = {checks::kCallGetInfo, checks::kCallLockPixels, checks::kCallUnlockPixels};
const uint32_t kPadding = 0xA5A5A5A5u;

// A bitmap of width x height RGBA_8888 pixels with rows strideWords apart;
// the words between rows and after the last one hold kPadding.
struct TestBitmap {
  RecordingBitmap fake;
  std::vector<uint32_t> memory;
  std::vector<uint32_t> original;
};

void makeBitmap(TestBitmap* bitmap, uint32_t width, uint32_t height, uint32_t strideWords) {
  bitmap->fake.info = AndroidBitmapInfo{width, height, strideWords * 4, ANDROID_BITMAP_FORMAT_RGBA_8888, 0};
  bitmap->memory.assign(static_cast<size_t>(strideWords) * height + 4, kPadding);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      bitmap->memory[y * strideWords + x] = (y * width + x + 1) * 0x9E3779B1u;
    }
  }
  bitmap->original = bitmap->memory;
  bitmap->fake.pixels = bitmap->memory.data();
}

// The calls the library made on the bitmap, in order.
Calls callsOf(const RecordingBitmap& bitmap) {
  const size_t kept = sizeof bitmap.calls / sizeof bitmap.calls[0];
  return Calls(bitmap.calls, bitmap.calls + (bitmap.callCount < kept ? bitmap.callCount : kept));
}

struct LogLine {
  int priority;
  std::string tag;
  std::string message;
};

// The lines logged since the last take, across all threads.
std::vector<LogLine> takeLogLines() {
  RecordedLine lines[kRecordedLinesKept];
  const size_t count = kestruneTakeRecordedLines(lines, kRecordedLinesKept);
  std::vector<LogLine> taken;
  for (size_t i = 0; i < count && i < kRecordedLinesKept; ++i) {
    taken.push_back(LogLine{lines[i].priority, lines[i].tag, lines[i].message});
  }
  return taken;
}

void runEffect(TestBitmap* bitmap) {
  int receiver = 0;  // never looked at
  effectNativeEntry()(nullptr, reinterpret_cast<jobject>(&receiver), asJobject(&bitmap->fake));
}

// Every pixel converted where it lies, every other word as it was.
void expectConverted(const TestBitmap& bitmap) {
  const AndroidBitmapInfo& info = bitmap.fake.info;
  const uint32_t strideWords = info.stride / 4;
  for (size_t i = 0; i < bitmap.memory.size(); ++i) {
    const bool isPixel = i / strideWords < info.height && i % strideWords < info.width;
    const uint32_t expected = isPixel ? effectPixel(bitmap.original[i]) : bitmap.original[i];
    ASSERT_EQ(bitmap.memory[i], expected) << "word " << i;
  }
}

// Each case of the core's table: what the platform reports, and the calls,
// the log line and the pixels the entry point must give it.
class EntryCaseTest : public ::testing::TestWithParam<EntryCase> {};

TEST_P(EntryCaseTest, DoesWhatItsRowSays) {
  checks::checkEntryCase(GetParam(), checks::recordingPlatform(effectNativeEntry()),
                         checks::googleTestReporter());
}

// "lockPixels fails with the lowest status" as LockPixelsFailsWithTheLowestStatus.
std::string caseName(const ::testing::TestParamInfo<EntryCase>& info) {
  std::string name;
  bool wordStart = true;
  for (const char* at = info.param.name; *at != '\0'; ++at) {
    const char c = *at;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      name += wordStart && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      wordStart = false;
    } else {
      wordStart = true;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EntryCases, EntryCaseTest,
                         ::testing::ValuesIn(checks::kEntryCases,
                                             checks::kEntryCases + checks::kEntryCaseCount),
                         caseName);

class EntryPoint : public ::testing::Test {
 protected:
  void SetUp() override { takeLogLines(); }
};

TEST_F(EntryPoint, EveryColourBecomesItsNegativeGray) {
  // All 2^24 colours in one 4096 x 4096 bitmap, each under its own alpha,
  // against the double steps of effectPixel.
  const uint32_t kSide = 4096;
  TestBitmap bitmap;
  makeBitmap(&bitmap, kSide, kSide, kSide);
  const uint32_t kColours = kSide * kSide;
  for (uint32_t c = 0; c < kColours; ++c) bitmap.memory[c] = ((c * 2654435761u) & 0xFF000000u) | c;
  bitmap.original = bitmap.memory;
  runEffect(&bitmap);
  uint32_t wrong = 0;
  for (uint32_t c = 0; c < kColours; ++c) {
    const uint32_t expected = effectPixel(bitmap.original[c]);
    if (bitmap.memory[c] != expected && ++wrong <= 5) {
      ADD_FAILURE() << std::hex << "word 0x" << bitmap.original[c] << " became 0x" << bitmap.memory[c]
                    << ", not 0x" << expected;
    }
  }
  EXPECT_EQ(wrong, 0u);
  for (size_t i = kColours; i < bitmap.memory.size(); ++i) {
    ASSERT_EQ(bitmap.memory[i], kPadding) << "word " << i;
  }
  EXPECT_EQ(callsOf(bitmap.fake), kFullRun);
  EXPECT_TRUE(takeLogLines().empty());
}

// The record of a getInfo that writes nothing is whatever the entry point
// started it as, not what the call before left on the stack: after a
// 512 x 512 bitmap, a 4 x 4 one whose getInfo succeeds without writing is
// refused, and none of the 512 x 512 words behind its pixels is touched.
TEST_F(EntryPoint, GetInfoWritingNothingAfterALargeBitmapWritesNothing) {
  TestBitmap large;
  makeBitmap(&large, 512, 512, 512);
  runEffect(&large);
  expectConverted(large);
  TestBitmap small;
  makeBitmap(&small, 512, 512, 512);
  small.fake.info = AndroidBitmapInfo{4, 4, 16, ANDROID_BITMAP_FORMAT_RGBA_8888, 0};
  small.fake.getInfoWritesInfo = false;
  runEffect(&small);
  EXPECT_EQ(callsOf(small.fake), Calls{checks::kCallGetInfo});
  const std::vector<LogLine> lines = takeLogLines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].priority, ANDROID_LOG_ERROR);
  EXPECT_EQ(lines[0].message, "AndroidBitmap_getInfo() gave no information ! status=0");
  size_t changed = 0;
  for (size_t i = 0; i < small.memory.size(); ++i) changed += small.memory[i] != small.original[i];
  EXPECT_EQ(changed, 0u) << "words written behind a bitmap whose record was never written";
}

#if defined(__i386__)
void runEffectThrough(EffectNativeCaller call, TestBitmap* bitmap) {
  int receiver = 0;
  call(effectNativeEntry(), nullptr, reinterpret_cast<jobject>(&receiver), asJobject(&bitmap->fake));
}

// The SSE kernels spill vectors to the stack with aligned moves, which fault
// on a misaligned stack unless the library realigns it. Packed rows (the
// kernel's whole run), padded rows (one run per row) and a refused bitmap
// (the log call).
TEST_F(EntryPoint, ConvertsWhenCalledWithTheStackFourBytesOffAlignment) {
  const EffectNativeCaller call = misalignedStackCaller();
  if (call == nullptr) {
    GTEST_SKIP() << "only the loaded library is called with a misaligned stack";
  }
  TestBitmap packed;
  makeBitmap(&packed, 67, 9, 67);
  runEffectThrough(call, &packed);
  expectConverted(packed);
  TestBitmap padded;
  makeBitmap(&padded, 45, 7, 48);
  runEffectThrough(call, &padded);
  expectConverted(padded);
  EXPECT_TRUE(takeLogLines().empty());
  TestBitmap refused;
  makeBitmap(&refused, 5, 3, 5);
  refused.fake.info.format = ANDROID_BITMAP_FORMAT_RGB_565;
  runEffectThrough(call, &refused);
  EXPECT_EQ(refused.memory, refused.original);
  EXPECT_EQ(takeLogLines().size(), 1u);
}
#endif

TEST_F(EntryPoint, ThreadsConvertingDifferentBitmapsDoNotInterfere) {
  const int kThreads = 8;
  std::vector<TestBitmap> bitmaps(kThreads);
  for (int i = 0; i < kThreads; ++i) {
    makeBitmap(&bitmaps[i], 61 + i, 47 + i, 61 + i + (i % 3));
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&bitmaps, i] {
      for (int round = 0; round < 4; ++round) {
        bitmaps[i].memory = bitmaps[i].original;
        runEffect(&bitmaps[i]);
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (const TestBitmap& bitmap : bitmaps) {
    expectConverted(bitmap);
    EXPECT_EQ(bitmap.fake.lockDepth, 0);
  }
  EXPECT_TRUE(takeLogLines().empty());
}

// Eight threads refusing bitmaps at once, each call logging its line: the
// recording platform keeps count of every line and the lines it keeps are
// whole, whichever thread wrote them.
TEST_F(EntryPoint, ThreadsLoggingAtOnceHaveEveryLineRecorded) {
#if defined(__ARM_ARCH) && __ARM_ARCH < 6
  GTEST_SKIP() << "ARMv5TE has no atomic instructions: the recording platform logs from one thread there";
#endif
  const int kThreads = 8;
  const int kRounds = 16;
  std::vector<TestBitmap> bitmaps(kThreads);
  for (int i = 0; i < kThreads; ++i) {
    makeBitmap(&bitmaps[i], 5 + i, 3, 5 + i);
    bitmaps[i].fake.info.format = ANDROID_BITMAP_FORMAT_RGB_565;
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&bitmaps, i] {
      for (int round = 0; round < kRounds; ++round) runEffect(&bitmaps[i]);
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  RecordedLine lines[kRecordedLinesKept];
  ASSERT_EQ(kestruneTakeRecordedLines(lines, kRecordedLinesKept), static_cast<size_t>(kThreads * kRounds));
  for (const RecordedLine& line : lines) {
    EXPECT_EQ(line.priority, ANDROID_LOG_ERROR);
    EXPECT_STREQ(line.tag, "Kestrune");
    EXPECT_STREQ(line.message, "AndroidBitmap format is not RGBA_8888 ! format=4");
  }
  for (const TestBitmap& bitmap : bitmaps) {
    EXPECT_EQ(bitmap.memory, bitmap.original);
    // One getInfo a round, the first ones kept.
    EXPECT_EQ(bitmap.fake.callCount, static_cast<size_t>(kRounds));
    EXPECT_EQ(callsOf(bitmap.fake),
              Calls(sizeof bitmap.fake.calls / sizeof bitmap.fake.calls[0], checks::kCallGetInfo));
  }
}

}  // namespace
