// SPDX-License-Identifier: Apache-2.0
// The exactness checks, against effectPixel (the double steps) computed on
// this CPU. The 2^24 colours go in chunks of one red value (2^16 colours):
// each chunk's expected words are computed once and every kernel and the
// entry point are compared with them.
#include <android/bitmap.h>
#include <android/log.h>

#include "effect.h"
#include "effect_row.h"
#include "output.h"
#include "platform.h"
#include "selftest.h"
#include "system.h"

using namespace kestrune;

namespace {

const uint32_t kChunkSide = 256;
const uint32_t kChunk = kChunkSide * kChunkSide;
const uint32_t kColourCount = 1u << 24;
// The entry point's bitmaps: 256 x 256, packed or with rows this far apart,
// and guard words after the last row.
const uint32_t kPaddedStride = kChunkSide + 4;
const uint32_t kGuardWords = 16;

alignas(64) uint32_t chunkInput[kChunk];
alignas(64) uint32_t chunkExpected[kChunk];
alignas(64) uint32_t chunkWork[kChunk];
alignas(64) uint32_t bitmapWords[kChunkSide * kPaddedStride + kGuardWords];

// Words outside the pixels: a pattern that differs from word to word, so a
// word copied from a neighbour shows too.
uint32_t guardWord(size_t index) { return 0xA5A5A5A5u ^ (static_cast<uint32_t>(index) * 0x9E3779B1u); }

void beginCheck(const char* group, const char* name) {
  out("check ");
  outLeft(group, 9);
  outLeft(name, 29);
}

void pass(CheckTally* tally, const char* note) {
  ++tally->passed;
  out("pass");
  if (note != nullptr) {
    out("  ");
    out(note);
  }
  outChar('\n');
}

// The caller ends the line with what went wrong.
void fail(CheckTally* tally) {
  ++tally->failed;
  out("FAIL  ");
}

void outWord(const char* label, uint32_t word) {
  out(label);
  outHex(word, 8);
}

// The first wrong colour of a check, and how many there were.
struct Mismatch {
  uint32_t count;
  uint32_t input;
  uint32_t got;
  uint32_t expected;
};

void noteMismatch(Mismatch* mismatch, uint32_t input, uint32_t got, uint32_t expected) {
  if (mismatch->count++ == 0) {
    mismatch->input = input;
    mismatch->got = got;
    mismatch->expected = expected;
  }
}

void compareChunk(const uint32_t* got, Mismatch* mismatch) {
  for (uint32_t i = 0; i < kChunk; ++i) {
    if (got[i] != chunkExpected[i]) noteMismatch(mismatch, chunkInput[i], got[i], chunkExpected[i]);
  }
}

void reportColours(CheckTally* tally, const char* name, const Mismatch& mismatch, const char* note) {
  beginCheck("colours", name);
  if (mismatch.count == 0) {
    pass(tally, note);
    return;
  }
  fail(tally);
  outWord("first wrong colour: input ", mismatch.input);
  outWord(", got ", mismatch.got);
  outWord(", expected ", mismatch.expected);
  out("; ");
  outDecimal(mismatch.count);
  out(" of ");
  outDecimal(kColourCount);
  out(" colours differ\n");
}

// What went wrong in the entry point's run over the colours, beyond wrong
// pixels: the first such thing seen.
struct EntryTrouble {
  const char* what;
  uint32_t chunk;
};

void noteTrouble(EntryTrouble* trouble, const char* what, uint32_t chunk) {
  if (trouble->what == nullptr) {
    trouble->what = what;
    trouble->chunk = chunk;
  }
}

// The first `count` platform calls in their order and no others, every
// lock undone, all through the caller's JNIEnv.
bool callsInOrder(const SelftestBitmap& bitmap, size_t count) {
  static const PlatformCall kOrder[3] = {kCallGetInfo, kCallLockPixels, kCallUnlockPixels};
  bool right = bitmap.callCount == count && bitmap.lockDepth == 0 && !bitmap.foreignEnvironment;
  for (size_t i = 0; right && i < count; ++i) right = bitmap.calls[i] == kOrder[i];
  return right;
}

// The chunk as a 256 x 256 bitmap through the entry point: packed rows for
// even chunks, padded rows for odd ones; pixels against the expected words,
// padding and guard words unchanged, the full platform call sequence and
// nothing logged.
void entryPointOnChunk(uint32_t chunk, Mismatch* mismatch, EntryTrouble* trouble) {
  const uint32_t stride = (chunk & 1) != 0 ? kPaddedStride : kChunkSide;
  const size_t words = static_cast<size_t>(stride) * kChunkSide + kGuardWords;
  for (size_t i = 0; i < words; ++i) bitmapWords[i] = guardWord(i);
  for (uint32_t y = 0; y < kChunkSide; ++y) {
    memcpy(bitmapWords + y * stride, chunkInput + y * kChunkSide, kChunkSide * sizeof(uint32_t));
  }
  SelftestBitmap bitmap = selftestBitmap(bitmapWords, kChunkSide, kChunkSide, stride);
  runEntryPoint(&bitmap);
  if (!callsInOrder(bitmap, 3)) noteTrouble(trouble, "not getInfo, lockPixels, unlockPixels in turn", chunk);
  if (takeLoggedLines(nullptr) != 0) noteTrouble(trouble, "a line was logged", chunk);
  // Row by row: no division by a stride, which 32-bit ARM would need a
  // helper routine for.
  for (uint32_t y = 0; y < kChunkSide; ++y) {
    const uint32_t* row = bitmapWords + static_cast<size_t>(y) * stride;
    for (uint32_t x = 0; x < kChunkSide; ++x) {
      const uint32_t pixel = y * kChunkSide + x;
      if (row[x] != chunkExpected[pixel])
        noteMismatch(mismatch, chunkInput[pixel], row[x], chunkExpected[pixel]);
    }
    for (uint32_t x = kChunkSide; x < stride; ++x) {
      if (row[x] != guardWord(static_cast<size_t>(y) * stride + x)) {
        noteTrouble(trouble, "a padding word changed", chunk);
      }
    }
  }
  for (size_t i = static_cast<size_t>(stride) * kChunkSide; i < words; ++i) {
    if (bitmapWords[i] != guardWord(i)) noteTrouble(trouble, "a word after the last row changed", chunk);
  }
}

void checkAllColours(const SelftestKernel* kernels, size_t count, CheckTally* tally) {
  Mismatch mismatches[kSelftestKernelCount] = {};
  Mismatch entryMismatch = {};
  EntryTrouble trouble = {};
  uint32_t random = 20261220u;
  for (uint32_t chunk = 0; chunk < kColourCount / kChunk; ++chunk) {
    // Every colour of the chunk under a random alpha, which must not matter.
    for (uint32_t i = 0; i < kChunk; ++i) {
      chunkInput[i] = (nextRandom(&random) & 0xFF000000u) | (chunk << 16) | i;
      chunkExpected[i] = effectPixel(chunkInput[i]);
    }
    for (size_t k = 0; k < count; ++k) {
      if (!kernels[k].runnable) continue;
      memcpy(chunkWork, chunkInput, sizeof chunkWork);
      kernels[k].row(chunkWork, kChunk);
      compareChunk(chunkWork, &mismatches[k]);
    }
    entryPointOnChunk(chunk, &entryMismatch, &trouble);
  }
  for (size_t k = 0; k < count; ++k) {
    if (kernels[k].runnable) reportColours(tally, kernels[k].name, mismatches[k], "all 16777216 colours");
  }
  reportColours(tally, "entry point", entryMismatch, "256 x 256 bitmaps, packed and padded rows");
  if (trouble.what != nullptr) {
    beginCheck("colours", "entry point, platform calls");
    fail(tally);
    out(trouble.what);
    out(" (red ");
    outDecimal(trouble.chunk);
    out(")\n");
  }
}

void dispatchedRow(uint32_t* pixels, size_t count) {
  effectPixels(pixels, static_cast<uint32_t>(count), count == 0 ? 0 : 1);
}

// Lengths 0..70 from each of the first 16 words of a 64-byte aligned
// buffer: every vector body, scalar tail and misalignment; the words
// outside the run keep their value.
void checkLengths(const char* name, void (*row)(uint32_t*, size_t), CheckTally* tally) {
  const size_t kMaxLength = 70;
  const size_t kMaxOffset = 15;
  const size_t kWords = kMaxOffset + kMaxLength + 16;
  alignas(64) uint32_t buffer[kWords];
  uint32_t original[kWords];
  uint32_t random = 7u;
  for (uint32_t& word : original) word = nextRandom(&random);
  // The rounded-down colour somewhere in every run long enough for a vector.
  original[kMaxOffset + 5] = 0x12000000u | kRoundedDownColor;

  beginCheck("lengths", name);
  for (size_t offset = 0; offset <= kMaxOffset; ++offset) {
    for (size_t length = 0; length <= kMaxLength; ++length) {
      memcpy(buffer, original, sizeof buffer);
      row(buffer + offset, length);
      for (size_t i = 0; i < kWords; ++i) {
        const bool inRun = i >= offset && i < offset + length;
        const uint32_t want = inRun ? effectPixel(original[i]) : original[i];
        if (buffer[i] == want) continue;
        fail(tally);
        out("offset ");
        outDecimal(static_cast<uint32_t>(offset));
        out(", length ");
        outDecimal(static_cast<uint32_t>(length));
        out(": word ");
        outDecimal(static_cast<uint32_t>(i));
        out(inRun ? " (in the run)" : " (outside the run)");
        outWord(" was ", original[i]);
        outWord(", got ", buffer[i]);
        outWord(", expected ", want);
        outChar('\n');
        return;
      }
    }
  }
  pass(tally, "0..70 words at offsets 0..15, the words around kept");
}

// One call of the entry point on a small bitmap and what it must do.
struct EntryCase {
  const char* name;
  int getInfoStatus;
  int lockStatus;
  int unlockStatus;
  int32_t format;
  uint32_t width;
  uint32_t height;
  uint32_t strideBytes;  // 0: packed rows
  size_t calls;          // 1: getInfo; 2: and lockPixels; 3: and unlockPixels
  bool converted;
  const char* logged;      // the one ERROR line under "Kestrune", or nullptr for none
  bool noAddress = false;  // a successful lock hands out a null address
};

const int32_t kRgba8888 = ANDROID_BITMAP_FORMAT_RGBA_8888;
const int32_t kRgb565 = ANDROID_BITMAP_FORMAT_RGB_565;

const EntryCase kEntryCases[] = {
    {"packed 7 x 5", 0, 0, 0, kRgba8888, 7, 5, 0, 3, true, nullptr},
    {"padded 5 x 4, stride 8 words", 0, 0, 0, kRgba8888, 5, 4, 32, 3, true, nullptr},
    {"positive statuses", 1, 7, 0, kRgba8888, 7, 5, 0, 3, true, nullptr},
    {"unlockPixels fails", 0, 0, -1, kRgba8888, 7, 5, 0, 3, true, nullptr},
    {"getInfo fails", -1, 0, 0, kRgba8888, 7, 5, 0, 1, false, "AndroidBitmap_getInfo() failed ! error=-1"},
    {"getInfo: JNI exception", -2, 0, 0, kRgba8888, 7, 5, 0, 1, false,
     "AndroidBitmap_getInfo() failed ! error=-2"},
    {"lockPixels fails", 0, -3, 0, kRgba8888, 7, 5, 0, 2, false,
     "AndroidBitmap_lockPixels() failed ! error=-3"},
    {"format RGB_565", 0, 0, 0, kRgb565, 7, 5, 0, 1, false,
     "AndroidBitmap format is not RGBA_8888 ! format=4"},
    {"format NONE", 0, 0, 0, 0, 7, 5, 0, 1, false, "AndroidBitmap format is not RGBA_8888 ! format=0"},
    {"stride shorter than a row", 0, 0, 0, kRgba8888, 5, 4, 16, 1, false,
     "AndroidBitmap stride is invalid ! stride=16"},
    {"stride not whole pixels", 0, 0, 0, kRgba8888, 5, 4, 22, 1, false,
     "AndroidBitmap stride is invalid ! stride=22"},
    {"zero width", 0, 0, 0, kRgba8888, 0, 4, 0, 3, false, nullptr},
    {"zero height", 0, 0, 0, kRgba8888, 5, 0, 0, 3, false, nullptr},
    {"lockPixels gives no address", 0, 0, 0, kRgba8888, 7, 5, 0, 3, false,
     "AndroidBitmap_lockPixels() gave no address ! status=0", true},
    {"zero width, no address", 0, 0, 0, kRgba8888, 0, 4, 0, 3, false, nullptr, true},
};

void checkEntryCase(const EntryCase& c, CheckTally* tally) {
  const size_t kWords = 64;
  uint32_t words[kWords];
  for (size_t i = 0; i < kWords; ++i) words[i] = guardWord(i) ^ 0x5A5A5A5Au;
  uint32_t original[kWords];
  memcpy(original, words, sizeof words);
  const uint32_t strideWords = c.strideBytes != 0 ? c.strideBytes / 4 : c.width;
  SelftestBitmap bitmap = selftestBitmap(words, c.width, c.height, strideWords);
  bitmap.info.stride = c.strideBytes != 0 ? c.strideBytes : c.width * 4;
  bitmap.info.format = c.format;
  bitmap.getInfoStatus = c.getInfoStatus;
  bitmap.lockStatus = c.lockStatus;
  bitmap.unlockStatus = c.unlockStatus;
  if (c.noAddress) bitmap.pixels = nullptr;
  takeLoggedLines(nullptr);
  runEntryPoint(&bitmap);
  LoggedLine line;
  const size_t lines = takeLoggedLines(&line);

  beginCheck("entry", c.name);
  if (!callsInOrder(bitmap, c.calls)) {
    fail(tally);
    out("platform calls: ");
    outDecimal(static_cast<uint32_t>(bitmap.callCount));
    out(" made, ");
    outDecimal(static_cast<uint32_t>(c.calls));
    out(" expected (getInfo, lockPixels, unlockPixels in turn, every lock undone)\n");
    return;
  }
  if (c.logged == nullptr ? lines != 0
                          : lines != 1 || line.priority != ANDROID_LOG_ERROR ||
                                !textEquals(line.tag, "Kestrune") || !textEquals(line.message, c.logged)) {
    fail(tally);
    outDecimal(static_cast<uint32_t>(lines));
    out(" lines logged, the last \"");
    out(lines != 0 ? line.message : "");
    out("\"; expected ");
    out(c.logged == nullptr ? "none" : c.logged);
    outChar('\n');
    return;
  }
  bool isPixel[kWords] = {};
  for (uint32_t y = 0; c.converted && y < c.height; ++y) {
    for (uint32_t x = 0; x < c.width; ++x) isPixel[y * strideWords + x] = true;
  }
  for (size_t i = 0; i < kWords; ++i) {
    const uint32_t want = isPixel[i] ? effectPixel(original[i]) : original[i];
    if (words[i] == want) continue;
    fail(tally);
    out("word ");
    outDecimal(static_cast<uint32_t>(i));
    outWord(": got ", words[i]);
    outWord(", expected ", want);
    out(isPixel[i] ? " (a pixel)\n" : " (not to be touched)\n");
    return;
  }
  pass(tally, c.converted           ? "converted, nothing logged"
              : c.logged != nullptr ? "logged, untouched"
                                    : "untouched");
}

}  // namespace

void runChecks(const SelftestKernel* kernels, size_t count, CheckTally* tally) {
  checkAllColours(kernels, count, tally);
  for (size_t k = 0; k < count; ++k) {
    if (kernels[k].runnable) checkLengths(kernels[k].name, kernels[k].row, tally);
  }
  checkLengths("effectPixels (dispatched)", dispatchedRow, tally);
  for (const EntryCase& c : kEntryCases) checkEntryCase(c, tally);
}
