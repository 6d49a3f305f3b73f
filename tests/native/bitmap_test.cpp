// SPDX-License-Identifier: Apache-2.0
// The entry point against the recording platform double. The same cases run
// on the entry point linked into the test (bitmap_test) and on a built
// libkestrune.so loaded as the JVM loads it (bitmap_loader_test).
#include <android/bitmap.h>
#include <gtest/gtest.h>
#include <stdint.h>

#include <thread>
#include <vector>

#include "effect.h"
#include "entry_point.h"
#include "platform_double.h"

using namespace kestrune;

namespace {

using Calls = std::vector<PlatformCall>;
const Calls kFullRun = {PlatformCall::GetInfo, PlatformCall::LockPixels, PlatformCall::UnlockPixels};
const uint32_t kPadding = 0xA5A5A5A5u;
// Formats added after the platform headers used here (API 26 and 33).
const int32_t kFormatRgbaF16 = 9;
const int32_t kFormatRgba1010102 = 10;

// A bitmap of width x height RGBA_8888 pixels with rows strideWords apart;
// the words between rows and after the last one hold kPadding.
struct TestBitmap {
  FakeBitmap fake;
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

class EntryPoint : public ::testing::Test {
 protected:
  void SetUp() override { takeLogLines(); }
};

TEST_F(EntryPoint, ConvertsAnRgbaBitmapAndLogsNothing) {
  TestBitmap bitmap;
  makeBitmap(&bitmap, 7, 5, 7);
  runEffect(&bitmap);
  expectConverted(bitmap);
  EXPECT_EQ(bitmap.fake.calls, kFullRun);
  EXPECT_EQ(bitmap.fake.lockDepth, 0);
  EXPECT_TRUE(takeLogLines().empty());
}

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
  EXPECT_EQ(bitmap.fake.calls, kFullRun);
  EXPECT_TRUE(takeLogLines().empty());
}

TEST_F(EntryPoint, PositiveStatusesCountAsSuccess) {
  TestBitmap bitmap;
  makeBitmap(&bitmap, 3, 2, 3);
  bitmap.fake.getInfoStatus = 1;
  bitmap.fake.lockStatus = 7;
  runEffect(&bitmap);
  expectConverted(bitmap);
  EXPECT_EQ(bitmap.fake.calls, kFullRun);
  EXPECT_TRUE(takeLogLines().empty());
}

TEST_F(EntryPoint, FailedUnlockIsIgnoredSilently) {
  TestBitmap bitmap;
  makeBitmap(&bitmap, 2, 2, 2);
  bitmap.fake.unlockStatus = ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  runEffect(&bitmap);
  expectConverted(bitmap);
  EXPECT_EQ(bitmap.fake.calls, kFullRun);
  EXPECT_TRUE(takeLogLines().empty());
}

// With or without an address from the lock: an empty bitmap has nothing to
// write, so a null address is no failure there.
TEST_F(EntryPoint, EmptyBitmapIsLockedAndUnlockedWithoutTouchingMemory) {
  const struct { uint32_t width, height; } sizes[] = {{0, 4}, {4, 0}, {0, 0}};
  for (const auto& size : sizes) {
    for (const bool address : {true, false}) {
      TestBitmap bitmap;
      makeBitmap(&bitmap, size.width, size.height, size.width);
      bitmap.memory.assign(8, kPadding);
      bitmap.original = bitmap.memory;
      bitmap.fake.pixels = address ? bitmap.memory.data() : nullptr;
      runEffect(&bitmap);
      EXPECT_EQ(bitmap.memory, bitmap.original) << size.width << " x " << size.height;
      EXPECT_EQ(bitmap.fake.calls, kFullRun);
      EXPECT_EQ(bitmap.fake.lockDepth, 0);
      EXPECT_TRUE(takeLogLines().empty())
          << size.width << " x " << size.height << (address ? "" : ", no address");
    }
  }
}

TEST_F(EntryPoint, PaddedRowsAreConvertedInPlaceAndPaddingKept) {
  for (uint32_t strideWords : {6u, 9u, 64u}) {
    TestBitmap bitmap;
    makeBitmap(&bitmap, 5, 4, strideWords);
    runEffect(&bitmap);
    expectConverted(bitmap);
    EXPECT_EQ(bitmap.fake.calls, kFullRun);
    EXPECT_TRUE(takeLogLines().empty());
  }
}

// Each failure: its one log line, the platform calls made, and a bitmap left
// exactly as it was.
struct FailureCase {
  const char* name;
  int getInfoStatus;
  int lockStatus;
  int32_t format;
  uint32_t strideBytes;  // 0: packed rows
  Calls calls;
  const char* message;
  // What a successful lock hands out: the bitmap's memory unless the
  // platform misbehaves.
  enum LockAddress { kPixels, kNullAddress, kNoAddress } address = kPixels;
};

const FailureCase kFailures[] = {
    {"getInfo fails",
     -1,
     0,
     ANDROID_BITMAP_FORMAT_RGBA_8888,
     0,
     {PlatformCall::GetInfo},
     "AndroidBitmap_getInfo() failed ! error=-1"},
    {"getInfo reports a JNI exception",
     ANDROID_BITMAP_RESULT_JNI_EXCEPTION,
     0,
     ANDROID_BITMAP_FORMAT_RGBA_8888,
     0,
     {PlatformCall::GetInfo},
     "AndroidBitmap_getInfo() failed ! error=-2"},
    {"lock fails",
     0,
     ANDROID_BITMAP_RESULT_ALLOCATION_FAILED,
     ANDROID_BITMAP_FORMAT_RGBA_8888,
     0,
     {PlatformCall::GetInfo, PlatformCall::LockPixels},
     "AndroidBitmap_lockPixels() failed ! error=-3"},
    {"lock fails with the lowest status",
     0,
     INT32_MIN,
     ANDROID_BITMAP_FORMAT_RGBA_8888,
     0,
     {PlatformCall::GetInfo, PlatformCall::LockPixels},
     "AndroidBitmap_lockPixels() failed ! error=-2147483648"},
    {"RGB_565",
     0,
     0,
     ANDROID_BITMAP_FORMAT_RGB_565,
     0,
     {PlatformCall::GetInfo},
     "AndroidBitmap format is not RGBA_8888 ! format=4"},
    {"A_8",
     0,
     0,
     ANDROID_BITMAP_FORMAT_A_8,
     0,
     {PlatformCall::GetInfo},
     "AndroidBitmap format is not RGBA_8888 ! format=8"},
    {"RGBA_F16",
     0,
     0,
     kFormatRgbaF16,
     0,
     {PlatformCall::GetInfo},
     "AndroidBitmap format is not RGBA_8888 ! format=9"},
    {"RGBA_1010102",
     0,
     0,
     kFormatRgba1010102,
     0,
     {PlatformCall::GetInfo},
     "AndroidBitmap format is not RGBA_8888 ! format=10"},
    {"no format",
     0,
     0,
     ANDROID_BITMAP_FORMAT_NONE,
     0,
     {PlatformCall::GetInfo},
     "AndroidBitmap format is not RGBA_8888 ! format=0"},
    {"negative format",
     0,
     0,
     -1,
     0,
     {PlatformCall::GetInfo},
     "AndroidBitmap format is not RGBA_8888 ! format=-1"},
    {"stride shorter than a row",
     0,
     0,
     ANDROID_BITMAP_FORMAT_RGBA_8888,
     16,
     {PlatformCall::GetInfo},
     "AndroidBitmap stride is invalid ! stride=16"},
    {"stride not a whole number of pixels",
     0,
     0,
     ANDROID_BITMAP_FORMAT_RGBA_8888,
     22,
     {PlatformCall::GetInfo},
     "AndroidBitmap stride is invalid ! stride=22"},
    {"stride of 2^31 bytes or more, not whole pixels",
     0,
     0,
     ANDROID_BITMAP_FORMAT_RGBA_8888,
     0x80000002u,
     {PlatformCall::GetInfo},
     "AndroidBitmap stride is invalid ! stride=2147483650"},
    // A lock that reports success without an address: undone, nothing written.
    {"lock succeeds with a null address", 0, 0, ANDROID_BITMAP_FORMAT_RGBA_8888, 0, kFullRun,
     "AndroidBitmap_lockPixels() gave no address ! status=0", FailureCase::kNullAddress},
    {"lock succeeds, positive status, writing no address", 0, 5, ANDROID_BITMAP_FORMAT_RGBA_8888, 0, kFullRun,
     "AndroidBitmap_lockPixels() gave no address ! status=5", FailureCase::kNoAddress},
};

TEST_F(EntryPoint, EachFailureLogsOneLineAndLeavesTheBitmap) {
  for (const FailureCase& c : kFailures) {
    TestBitmap bitmap;
    makeBitmap(&bitmap, 5, 3, 6);
    bitmap.fake.getInfoStatus = c.getInfoStatus;
    bitmap.fake.lockStatus = c.lockStatus;
    bitmap.fake.info.format = c.format;
    if (c.strideBytes != 0) {
      bitmap.fake.info.stride = c.strideBytes;
    }
    if (c.address != FailureCase::kPixels) bitmap.fake.pixels = nullptr;
    bitmap.fake.lockWritesAddress = c.address != FailureCase::kNoAddress;

    runEffect(&bitmap);

    EXPECT_EQ(bitmap.memory, bitmap.original) << c.name;
    EXPECT_EQ(bitmap.fake.calls, c.calls) << c.name;
    EXPECT_EQ(bitmap.fake.lockDepth, 0) << c.name;
    const std::vector<LogLine> lines = takeLogLines();
    ASSERT_EQ(lines.size(), 1u) << c.name;
    EXPECT_EQ(lines[0].priority, ANDROID_LOG_ERROR) << c.name;
    EXPECT_EQ(lines[0].tag, "Kestrune") << c.name;
    EXPECT_EQ(lines[0].message, c.message) << c.name;
  }
}

TEST_F(EntryPoint, RowWiderThanAnyStrideIsRefused) {
  // 4 x width does not fit in 32 bits; no stride can hold such a row.
  TestBitmap bitmap;
  makeBitmap(&bitmap, 2, 2, 2);
  bitmap.fake.info.width = 0x40000001u;
  bitmap.fake.info.stride = 4;
  runEffect(&bitmap);
  EXPECT_EQ(bitmap.memory, bitmap.original);
  EXPECT_EQ(bitmap.fake.calls, Calls{PlatformCall::GetInfo});
  ASSERT_EQ(takeLogLines().size(), 1u);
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

}  // namespace
