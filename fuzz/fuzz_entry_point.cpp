// SPDX-License-Identifier: Apache-2.0
// Drives the exported entry point with whatever bitmap the input describes:
// the platform's statuses, the reported width, height, stride and format, and
// the pixel bytes. The pixel memory is exactly stride x height bytes and ends
// at an inaccessible page, so a write or read past the raster faults.
//
// Input layout (little-endian, zero past the end): getInfo status, lock
// status, unlock status, format, width, stride, height (each a selector byte,
// most followed by a value), raster size (16 bits: 0x4C47 up to 1 MiB,
// 0x4D31 up to 64 KiB, else up to 2 KiB), then the pixel bytes.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "bitmap.h"
#include "fuzz_input.h"
#include "guarded_memory.h"
#include "platform_double.h"

namespace {

// Largest raster handed out to a bitmap the library may lock: usually
// small so that runs stay quick, large when the input asks for it.
// Large rasters only for two 16-bit values that the fuzzer cannot learn
// (the decoding is untraced), so they come up in inputs derived from the
// seeds that carry them rather than in most runs.
const uint32_t kLargeRaster = 0x4C47;
const uint32_t kMediumRaster = 0x4D31;
FUZZ_UNTRACED size_t readRasterLimit(FuzzInput* in) {
  switch (readHalf(in)) {
    case kLargeRaster:
      return 1u << 20;
    case kMediumRaster:
      return 64u << 10;
    default:
      return 2u << 10;
  }
}
const size_t kMaxPixelBytes = 1u << 20;
// Bitmaps the library must refuse before locking get at most this much:
// their claimed size can be anything, and any access faults just the same.
const size_t kMaxRefusedBytes = 4096;

// The negative gray restated here, so the check does not trust the
// library's own arithmetic: one rounding per operation, no contraction.
FUZZ_UNTRACED uint32_t referenceNegativeGray(uint32_t word) {
  const double red = static_cast<double>((word >> 16) & 0xFF);
  const double green = static_cast<double>((word >> 8) & 0xFF);
  const double blue = static_cast<double>(word & 0xFF);
  double luma = red * 0.298912;
  luma = luma + green * 0.586611;
  luma = luma + blue * 0.114478;
  const int32_t level = static_cast<int32_t>(255.0 - luma);
  return 0xFF000000u | static_cast<uint32_t>(level) * 0x010101u;
}

// Zero, small positive, small negative, or any 32-bit status.
int readStatus(FuzzInput* in) {
  const uint8_t selector = readByte(in);
  switch (selector % 4) {
    case 0:
      return 0;
    case 1:
      return selector >> 2;
    case 2:
      return -1 - (selector >> 2);
    default:
      return static_cast<int32_t>(readWord(in));
  }
}

int32_t readFormat(FuzzInput* in) {
  // Every format the platform defines, RGBA_8888 most often, or any value.
  static const int32_t kFormats[] = {1, 1, 1, 0, 4, 7, 8, 9, 10};
  const uint8_t selector = readByte(in) % 10;
  return selector < 9 ? kFormats[selector] : static_cast<int32_t>(readWord(in));
}

// Small sizes most often, so that most runs are quick; the full 32-bit
// range in one case of four.
uint32_t readSize(FuzzInput* in) {
  switch (readByte(in) % 4) {
    case 0:
      return readByte(in) % 16;
    case 1:
      return readByte(in);
    case 2:
      return readHalf(in);
    default:
      return readWord(in);  // mostly rasters that cannot exist
  }
}

uint32_t readStride(FuzzInput* in, uint32_t width) {
  // A 32-bit field: for huge widths the packed stride wraps around, as it
  // would in a corrupt or hostile report.
  const uint32_t packed = width * 4u;
  const uint8_t selector = readByte(in);
  switch (selector % 6) {
    case 0:
      return packed;
    case 1:
      return packed + 4u * (readByte(in) + 1u);  // padded rows
    case 2:
      return packed - 4u * (readByte(in) + 1u);  // rows too short
    case 3:
      return packed + 1u + selector / 6 % 3;  // not a whole number of words
    case 4:
      return packed - 1u - selector / 6 % 3;
    default:
      return readWord(in);
  }
}

enum Outcome { kConverted, kGetInfoFailed, kWrongFormat, kBadStride, kLockFailed };

GuardedRegion region;
std::vector<uint8_t> original(kMaxPixelBytes);

FUZZ_UNTRACED void expectUnchanged(const uint8_t* pixels, size_t size) {
  FUZZ_CHECK(memcmp(pixels, original.data(), size) == 0, "a refused bitmap was modified");
}

FUZZ_UNTRACED void expectConverted(const uint8_t* pixels, const AndroidBitmapInfo& info) {
  for (uint32_t y = 0; y < info.height; ++y) {
    const size_t rowStart = static_cast<size_t>(y) * info.stride;
    for (uint32_t x = 0; x < info.width; ++x) {
      uint32_t before, after;
      memcpy(&before, original.data() + rowStart + 4u * x, 4);
      memcpy(&after, pixels + rowStart + 4u * x, 4);
      FUZZ_CHECK(after == referenceNegativeGray(before),
                 "pixel (%u, %u): 0x%08x became 0x%08x, expected 0x%08x", x, y, before, after,
                 referenceNegativeGray(before));
    }
    const size_t rowBytes = 4u * static_cast<size_t>(info.width);
    FUZZ_CHECK(memcmp(pixels + rowStart + rowBytes, original.data() + rowStart + rowBytes,
                      info.stride - rowBytes) == 0,
               "padding after row %u was modified", y);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  reserveGuardedRegion(&region, kMaxPixelBytes);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in = {data, size, 0};
  FakeBitmap bitmap;
  bitmap.getInfoStatus = readStatus(&in);
  bitmap.lockStatus = readStatus(&in);
  bitmap.unlockStatus = readStatus(&in);
  AndroidBitmapInfo& info = bitmap.info;
  info.format = readFormat(&in);
  info.width = readSize(&in);
  info.stride = readStride(&in, info.width);
  info.height = readSize(&in);
  info.flags = 0;
  const size_t rasterLimit = readRasterLimit(&in);

  const bool layoutAccepted = info.format == ANDROID_BITMAP_FORMAT_RGBA_8888 &&
                              info.stride >= 4ull * info.width && info.stride % 4 == 0;
  if (layoutAccepted) {
    // The library will lock and write these: keep the raster within bounds.
    info.height %= static_cast<uint32_t>(rasterLimit / (info.stride > 0 ? info.stride : 1) + 1);
  }
  const uint64_t claimedBytes = static_cast<uint64_t>(info.stride) * info.height;
  const uint64_t limit = layoutAccepted ? kMaxPixelBytes : kMaxRefusedBytes;
  const size_t pixelBytes = static_cast<size_t>(claimedBytes < limit ? claimedBytes : limit);
  uint8_t* pixels = placeGuarded(&region, pixelBytes, 0);
  fillFromInput(&in, original.data(), pixelBytes);
  if (pixelBytes > 0) {
    memcpy(pixels, original.data(), pixelBytes);
  }
  bitmap.pixels = pixels;

  Outcome expected = kConverted;
  char message[128] = "";
  if (bitmap.getInfoStatus < 0) {
    expected = kGetInfoFailed;
    snprintf(message, sizeof message, "AndroidBitmap_getInfo() failed ! error=%d", bitmap.getInfoStatus);
  } else if (info.format != ANDROID_BITMAP_FORMAT_RGBA_8888) {
    expected = kWrongFormat;
    snprintf(message, sizeof message, "AndroidBitmap format is not RGBA_8888 ! format=%d", info.format);
  } else if (!layoutAccepted) {
    expected = kBadStride;
    snprintf(message, sizeof message, "AndroidBitmap stride is invalid ! stride=%u", info.stride);
  } else if (bitmap.lockStatus < 0) {
    expected = kLockFailed;
    snprintf(message, sizeof message, "AndroidBitmap_lockPixels() failed ! error=%d", bitmap.lockStatus);
  }

  int receiver = 0;
  KESTRUNE_EFFECT_NATIVE(nullptr, reinterpret_cast<jobject>(&receiver), asJobject(&bitmap));

  const std::vector<LogLine> lines = takeLogLines();
  std::vector<PlatformCall> calls = {PlatformCall::GetInfo};
  if (expected == kConverted) {
    expectConverted(pixels, info);
    FUZZ_CHECK(lines.empty(), "a converted bitmap logged \"%s\"", lines.front().message.c_str());
    calls.push_back(PlatformCall::LockPixels);
    calls.push_back(PlatformCall::UnlockPixels);
  } else {
    expectUnchanged(pixels, pixelBytes);
    FUZZ_CHECK(lines.size() == 1, "%zu log lines for a refused bitmap, expected \"%s\"", lines.size(),
               message);
    FUZZ_CHECK(
        lines[0].priority == ANDROID_LOG_ERROR && lines[0].tag == "Kestrune" && lines[0].message == message,
        "logged %d/%s \"%s\", expected 6/Kestrune \"%s\"", lines[0].priority, lines[0].tag.c_str(),
        lines[0].message.c_str(), message);
    if (expected == kLockFailed) {
      calls.push_back(PlatformCall::LockPixels);
    }
  }
  FUZZ_CHECK(bitmap.calls == calls, "platform calls out of order: %zu made, %zu expected",
             bitmap.calls.size(), calls.size());
  FUZZ_CHECK(bitmap.lockDepth == 0, "%d locks left unbalanced", bitmap.lockDepth);
  return 0;
}
