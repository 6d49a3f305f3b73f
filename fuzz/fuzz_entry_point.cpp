// SPDX-License-Identifier: Apache-2.0
// Drives the exported entry point with whatever bitmap the input describes:
// the platform's statuses, the reported width, height, stride and format, and
// the pixel bytes. The pixel memory is exactly stride x height bytes and ends
// at an inaccessible page, so a write or read past the raster faults. The
// check core (harness/) judges the run: the platform calls, the one log
// line, the lock, the pixels, every other word, nothing written after the
// unlock.
//
// Input layout (little-endian, zero past the end): getInfo status, lock
// status, unlock status, format, width, stride, height (each a selector byte,
// most followed by a value), raster size (16 bits: 0x4C47 up to 1 MiB,
// 0x4D31 up to 64 KiB, else up to 2 KiB), then the pixel bytes. A zero
// status's selector also says what the successful call does besides: for
// getInfo (selector / 4 odd) that it writes no record; for the lock
// (selector / 4 % 3) whether it gives the pixels, a null address or none.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "bitmap.h"
#include "check_core.h"
#include "fuzz_input.h"
#include "guarded_memory.h"
#include "recording_entry_platform.h"

using namespace kestrune::checks;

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

// Zero, small positive, small negative, or any 32-bit status; for zero,
// `answer` is the rest of the selector (else 0).
int readStatus(FuzzInput* in, uint8_t* answer) {
  const uint8_t selector = readByte(in);
  *answer = 0;
  switch (selector % 4) {
    case 0:
      *answer = selector >> 2;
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

GuardedRegion region;
std::vector<uint32_t> original(kMaxPixelBytes / 4);
std::vector<uint32_t> atUnlock(kMaxPixelBytes / 4);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  reserveGuardedRegion(&region, kMaxPixelBytes);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput in = {data, size, 0};
  EntryCase run = {};
  run.name = "fuzz input";
  uint8_t infoAnswer = 0, lockAnswer = 0, unlockAnswer = 0;
  run.getInfoStatus = readStatus(&in, &infoAnswer);
  run.lockStatus = readStatus(&in, &lockAnswer);
  run.unlockStatus = readStatus(&in, &unlockAnswer);
  run.info = infoAnswer % 2 == 1 ? kInfoWritesNone : kInfoWritten;
  run.address = lockAnswer % 3 == 1   ? kLockGivesNull
                : lockAnswer % 3 == 2 ? kLockWritesNone
                                      : kLockGivesPixels;
  run.format = readFormat(&in);
  run.width = readSize(&in);
  run.strideBytes = readStride(&in, run.width);
  run.height = readSize(&in);
  const size_t rasterLimit = readRasterLimit(&in);

  const bool layoutAccepted = run.format == ANDROID_BITMAP_FORMAT_RGBA_8888 &&
                              run.strideBytes >= 4ull * run.width && run.strideBytes % 4 == 0;
  if (layoutAccepted) {
    // The library will lock and write these: keep the raster within bounds.
    run.height %= static_cast<uint32_t>(rasterLimit / (run.strideBytes > 0 ? run.strideBytes : 1) + 1);
  }
  const uint64_t claimedBytes = static_cast<uint64_t>(run.strideBytes) * run.height;
  const uint64_t limit = layoutAccepted ? kMaxPixelBytes : kMaxRefusedBytes;
  // Whole words, ending at the guard page: a refused bitmap's claimed size
  // need not be.
  const size_t words = static_cast<size_t>((claimedBytes < limit ? claimedBytes : limit) + 3) / 4;
  uint32_t* pixels = reinterpret_cast<uint32_t*>(placeGuarded(&region, words * 4, 0));
  fillFromInput(&in, reinterpret_cast<uint8_t*>(original.data()), words * 4);
  if (words > 0) {
    memcpy(pixels, original.data(), words * 4);
  }

  // What the library must do with it: the first check that fails decides.
  char message[128] = "";
  run.calls = 1;
  // A record that still reads as the library started it, whether getInfo
  // wrote nothing or wrote those very values, which no platform reports.
  const bool unwritten = run.info == kInfoWritesNone || run.width == 0xFFFFFFFFu ||
                         run.height == 0xFFFFFFFFu || run.strideBytes == 0xFFFFFFFFu ||
                         run.format == INT32_MIN;
  if (run.getInfoStatus < 0) {
    snprintf(message, sizeof message, "AndroidBitmap_getInfo() failed ! error=%d", run.getInfoStatus);
  } else if (unwritten) {
    snprintf(message, sizeof message, "AndroidBitmap_getInfo() gave no information ! status=%d",
             run.getInfoStatus);
  } else if (run.format != ANDROID_BITMAP_FORMAT_RGBA_8888) {
    snprintf(message, sizeof message, "AndroidBitmap format is not RGBA_8888 ! format=%d", run.format);
  } else if (!layoutAccepted) {
    snprintf(message, sizeof message, "AndroidBitmap stride is invalid ! stride=%u", run.strideBytes);
  } else if (run.lockStatus < 0) {
    run.calls = 2;
    snprintf(message, sizeof message, "AndroidBitmap_lockPixels() failed ! error=%d", run.lockStatus);
  } else if (run.address != kLockGivesPixels && run.width != 0 && run.height != 0) {
    run.calls = 3;
    snprintf(message, sizeof message, "AndroidBitmap_lockPixels() gave no address ! status=%d",
             run.lockStatus);
  } else {
    // Without an address only an empty image is converted: nothing to write.
    run.calls = 3;
    run.converted = true;
  }
  run.logged = message[0] != '\0' ? message : nullptr;

  const EntryMemory memory = {pixels, original.data(), words, 0, atUnlock.data()};
  Message wrong;
  clearMessage(&wrong);
  FUZZ_CHECK(runEntryCase(run, memory, recordingPlatform(KESTRUNE_EFFECT_NATIVE), &wrong),
             "getInfo %d%s, lockPixels %d%s, unlockPixels %d, format %d, %u x %u, stride %u: %s",
             run.getInfoStatus, run.info == kInfoWritesNone ? " (no record)" : "", run.lockStatus,
             run.address == kLockGivesNull    ? " (null address)"
             : run.address == kLockWritesNone ? " (no address)"
                                              : "",
             run.unlockStatus, run.format, run.width, run.height, run.strideBytes, wrong.text);
  return 0;
}
