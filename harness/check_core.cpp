// SPDX-License-Identifier: Apache-2.0
// The checks of check_core.h, against effectPixel (the double steps)
// computed on this CPU. Nothing here calls the C library but memcpy and
// memset, which the compiler may call for any copy and the self-test
// defines itself.
#include "check_core.h"

#include <android/log.h>

#include "effect_pixel.h"
#include "effect_row.h"
#include "number_text.h"

namespace kestrune {
namespace checks {

namespace {

const uint32_t kChunkSide = 256;
const uint32_t kChunk = kChunkSide * kChunkSide;
const uint32_t kColourCount = 1u << 24;
// The entry point's chunk bitmaps: packed or with rows this far apart, and
// guard words after the last row.
const uint32_t kPaddedStride = kChunkSide + 4;
const uint32_t kGuardWords = 16;
const size_t kBitmapWords = kChunkSide * kPaddedStride + kGuardWords;

alignas(64) uint32_t chunkInput[kChunk];
alignas(64) uint32_t chunkExpected[kChunk];
alignas(64) uint32_t chunkWork[kChunk];
alignas(64) uint32_t bitmapWords[kBitmapWords];
uint32_t bitmapAtUnlock[kBitmapWords];

// xorshift32: the checks' random alphas and words.
uint32_t nextRandom(uint32_t* state) {
  uint32_t x = *state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *state = x;
  return x;
}

// Words outside the pixels: a pattern that differs from word to word, so a
// word copied from a neighbour shows too.
uint32_t guardWord(size_t index) { return 0xA5A5A5A5u ^ (static_cast<uint32_t>(index) * 0x9E3779B1u); }

// memcpy: under AddressSanitizer one checked range, not a check per word.
void copyWords(uint32_t* to, const uint32_t* from, size_t count) {
  if (count != 0) __builtin_memcpy(to, from, count * sizeof(uint32_t));
}

void report(const Reporter& reporter, const char* group, const char* name, bool passed, const char* text) {
  reporter.report(reporter.context, CheckOutcome{group, name, passed, text});
}

void putCall(Message* message, PlatformCall call) {
  put(message, call == kCallGetInfo        ? "getInfo"
               : call == kCallLockPixels   ? "lockPixels"
               : call == kCallUnlockPixels ? "unlockPixels"
                                           : "?");
}

const PlatformCall kFullRun[3] = {kCallGetInfo, kCallLockPixels, kCallUnlockPixels};

// The calls, the lock and the log as the case says; true when all hold.
bool entryBehaved(const EntryCase& entryCase, const EntryRecord& record, Message* message) {
  if (record.foreignEnvironment) {
    put(message, "a platform call came with another JNIEnv than the caller's");
    return false;
  }
  if (record.lockDepth != 0) {
    put(message, "a lock without its unlock: lockPixels succeeded ");
    putDecimal(message, static_cast<uint32_t>(record.lockDepth));
    put(message, " time(s) more than unlockPixels was called");
    return false;
  }
  bool callsRight = record.callCount == entryCase.calls;
  for (size_t i = 0; callsRight && i < record.callCount; ++i) callsRight = record.calls[i] == kFullRun[i];
  if (!callsRight) {
    put(message, "platform calls: ");
    const size_t shown = record.callCount < 8 ? record.callCount : 8;
    for (size_t i = 0; i < shown; ++i) {
      if (i != 0) put(message, ", ");
      putCall(message, record.calls[i]);
    }
    if (record.callCount == 0) put(message, "none");
    if (record.callCount > shown) put(message, ", ...");
    put(message, "; expected ");
    for (size_t i = 0; i < entryCase.calls; ++i) {
      if (i != 0) put(message, ", ");
      putCall(message, kFullRun[i]);
    }
    return false;
  }
  if (entryCase.logged == nullptr) {
    if (record.lines == 0) return true;
    put(message, "logged \"");
    put(message, record.message);
    put(message, "\"; expected nothing");
    return false;
  }
  if (record.lines == 0) {
    put(message, "nothing logged; expected \"");
    put(message, entryCase.logged);
    put(message, "\"");
    return false;
  }
  if (record.lines != 1) {
    putDecimal(message, static_cast<uint32_t>(record.lines));
    put(message, " lines logged; expected one");
    return false;
  }
  if (record.priority != ANDROID_LOG_ERROR) {
    put(message, "logged at priority ");
    putSigned(message, record.priority);
    put(message, "; expected 6 (ERROR)");
    return false;
  }
  if (!textEquals(record.tag, "Kestrune")) {
    put(message, "logged under the tag \"");
    put(message, record.tag);
    put(message, "\"; expected \"Kestrune\"");
    return false;
  }
  if (!textEquals(record.message, entryCase.logged)) {
    put(message, "logged \"");
    put(message, record.message);
    put(message, "\"; expected \"");
    put(message, entryCase.logged);
    put(message, "\"");
    return false;
  }
  return true;
}

// Every word as the first unlock left it.
bool nothingWrittenAfterUnlock(const uint32_t* words, const uint32_t* atUnlock, size_t count,
                               Message* message) {
  for (size_t i = 0; i < count; ++i) {
    if (words[i] == atUnlock[i]) continue;
    put(message, "word ");
    putDecimal(message, static_cast<uint32_t>(i));
    put(message, " was written after the unlock: ");
    putWord(message, atUnlock[i]);
    put(message, " at the unlock, ");
    putWord(message, words[i]);
    put(message, " when the call returned");
    return false;
  }
  return true;
}

EntryBitmap entryBitmapOf(const EntryCase& entryCase, const EntryMemory& memory) {
  EntryBitmap bitmap;
  bitmap.info.width = entryCase.width;
  bitmap.info.height = entryCase.height;
  bitmap.info.stride = entryCase.strideBytes;
  bitmap.info.format = entryCase.format;
  bitmap.info.flags = 0;
  bitmap.getInfoStatus = entryCase.getInfoStatus;
  bitmap.infoAnswer = entryCase.info;
  bitmap.lockStatus = entryCase.lockStatus;
  bitmap.unlockStatus = entryCase.unlockStatus;
  bitmap.pixels = memory.words + memory.firstPixel;
  bitmap.address = entryCase.address;
  bitmap.memory = memory.words;
  bitmap.memoryWords = memory.count;
  bitmap.atUnlock = memory.atUnlock;
  return bitmap;
}

void runOnPlatform(const EntryPlatform& platform, const EntryBitmap& bitmap, EntryRecord* record) {
  __builtin_memset(record, 0, sizeof *record);
  platform.run(platform.entry, bitmap, record);
}

// --- colours ------------------------------------------------------------------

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

void reportColours(const Reporter& reporter, const char* name, const Mismatch& mismatch, const char* note) {
  if (mismatch.count == 0) {
    report(reporter, "colours", name, true, note);
    return;
  }
  Message message;
  clearMessage(&message);
  put(&message, "first wrong colour: input ");
  putWord(&message, mismatch.input);
  put(&message, ", got ");
  putWord(&message, mismatch.got);
  put(&message, ", expected ");
  putWord(&message, mismatch.expected);
  put(&message, "; ");
  putDecimal(&message, mismatch.count);
  put(&message, " of ");
  putDecimal(&message, kColourCount);
  put(&message, " colours differ");
  report(reporter, "colours", name, false, message.text);
}

// The chunk as a 256 x 256 bitmap through the entry point: packed rows for
// even chunks, padded rows for odd ones. Pixels against the expected
// words; the calls, the log, the unlock, the padding and the words after
// the last row into `trouble`, the first time something is wrong.
void entryPointOnChunk(const EntryPlatform& platform, uint32_t chunk, Mismatch* mismatch, Message* trouble) {
  const uint32_t stride = (chunk & 1) != 0 ? kPaddedStride : kChunkSide;
  const size_t words = static_cast<size_t>(stride) * kChunkSide + kGuardWords;
  for (size_t i = 0; i < words; ++i) bitmapWords[i] = guardWord(i);
  for (uint32_t y = 0; y < kChunkSide; ++y)
    copyWords(bitmapWords + y * stride, chunkInput + y * kChunkSide, kChunkSide);
  const EntryCase chunkCase = {"256 x 256", 0,          0,           0, ANDROID_BITMAP_FORMAT_RGBA_8888,
                               kChunkSide,  kChunkSide, stride * 4u, 3, true,
                               nullptr};
  const EntryMemory memory = {bitmapWords, nullptr, words, 0, bitmapAtUnlock};
  EntryRecord record;
  runOnPlatform(platform, entryBitmapOf(chunkCase, memory), &record);
  const bool untroubled = trouble->length == 0;
  Message what;
  clearMessage(&what);
  if (!entryBehaved(chunkCase, record, &what) ||
      (record.unlocked && !nothingWrittenAfterUnlock(bitmapWords, bitmapAtUnlock, words, &what))) {
    // what says it
  } else {
    // Row by row: no division by a stride, which 32-bit ARM would need a
    // helper routine for.
    for (uint32_t y = 0; y < kChunkSide; ++y) {
      const uint32_t* row = bitmapWords + static_cast<size_t>(y) * stride;
      for (uint32_t x = 0; x < kChunkSide; ++x) {
        const uint32_t pixel = y * kChunkSide + x;
        if (row[x] != chunkExpected[pixel])
          noteMismatch(mismatch, chunkInput[pixel], row[x], chunkExpected[pixel]);
      }
      for (uint32_t x = kChunkSide; x < stride && what.length == 0; ++x) {
        if (row[x] != guardWord(static_cast<size_t>(y) * stride + x)) put(&what, "a padding word changed");
      }
    }
    for (size_t i = static_cast<size_t>(stride) * kChunkSide; i < words && what.length == 0; ++i) {
      if (bitmapWords[i] != guardWord(i)) put(&what, "a word after the last row changed");
    }
  }
  if (untroubled && what.length != 0) {
    put(trouble, what.text);
    put(trouble, " (red ");
    putDecimal(trouble, chunk);
    put(trouble, ")");
  }
}

// --- runs ---------------------------------------------------------------------

// The buffer of the length checks: the longest run at the last offset and
// 16 words after it.
const size_t kRunWords = kMaxOffset + kMaxLength + 16;

void putRun(Message* message, size_t offset, size_t length) {
  put(message, "offset ");
  putDecimal(message, static_cast<uint32_t>(offset));
  put(message, ", length ");
  putDecimal(message, static_cast<uint32_t>(length));
  put(message, ": ");
}

// Random words, the rounded-down colour among them where every run long
// enough for a vector meets it.
void fillRunWords(uint32_t* words, size_t count, uint32_t seed) {
  uint32_t random = seed;
  for (size_t i = 0; i < count; ++i) words[i] = nextRandom(&random);
  if (count > kMaxOffset + 5) words[kMaxOffset + 5] = 0x12000000u | kRoundedDownColor;
}

// compareRaster, with the words of the raster and the others named as
// the caller calls them.
bool compareWords(const uint32_t* original, const uint32_t* got, size_t count, const Raster& raster,
                  const char* inside, const char* outside, Message* message) {
  size_t next = 0;  // the first word not yet compared
  const auto kept = [&](size_t end) {
    for (; next < end && next < count; ++next) {
      if (got[next] == original[next]) continue;
      put(message, "word ");
      putDecimal(message, static_cast<uint32_t>(next));
      put(message, outside);
      put(message, " was ");
      putWord(message, original[next]);
      put(message, ", got ");
      putWord(message, got[next]);
      put(message, ", expected it kept");
      return false;
    }
    return true;
  };
  // Row by row: no division by the stride.
  for (uint32_t y = 0; y < raster.height; ++y) {
    const size_t row = raster.first + static_cast<size_t>(y) * raster.strideWords;
    if (row + raster.width > count) {
      put(message, "the raster does not fit in its memory");
      return false;
    }
    if (!kept(row)) return false;
    for (; next < row + raster.width; ++next) {
      const uint32_t want = effectPixel(original[next]);
      if (got[next] == want) continue;
      put(message, "word ");
      putDecimal(message, static_cast<uint32_t>(next));
      put(message, inside);
      put(message, " was ");
      putWord(message, original[next]);
      put(message, ", got ");
      putWord(message, got[next]);
      put(message, ", expected ");
      putWord(message, want);
      return false;
    }
  }
  return kept(count);
}

// One run of `length` words at `offset` of `count` words, which hold
// `original`: converted, every other word kept; the first difference is
// added to `message`, after what the caller put there.
bool runKeepsItsBounds(const CheckKernel& kernel, uint32_t* words, const uint32_t* original, size_t count,
                       size_t offset, size_t length, Message* message) {
  copyWords(words, original, count);
  kernel.row(words + offset, length);
  Message difference;
  clearMessage(&difference);
  if (compareWords(original, words, count, Raster{offset, static_cast<uint32_t>(length), 1, length},
                   " (in the run)", " (outside the run)", &difference))
    return true;
  put(message, difference.text);
  return false;
}

}  // namespace

// --- messages -----------------------------------------------------------------

void clearMessage(Message* message) {
  message->length = 0;
  message->text[0] = '\0';
}

void put(Message* message, const char* text) {
  while (*text != '\0' && message->length + 1 < sizeof message->text)
    message->text[message->length++] = *text++;
  message->text[message->length] = '\0';
}

void putDecimal(Message* message, uint32_t value) {
  char text[kNumberText];
  put(message, decimalText(text, value));
}

void putSigned(Message* message, int32_t value) {
  char text[kNumberText];
  put(message, signedText(text, value));
}

void putWord(Message* message, uint32_t word) {
  char text[kNumberText];
  put(message, hexText(text, word, 8));
}

// --- the checks -----------------------------------------------------------------

void checkColours(const CheckKernel* kernels, size_t count, const EntryPlatform* entry,
                  const Reporter& reporter) {
  if (count > kMaxColourKernels) {
    report(reporter, "colours", "kernels", false, "more kernels than one pass over the colours takes");
    return;
  }
  Mismatch mismatches[kMaxColourKernels] = {};
  Mismatch entryMismatch = {};
  Message trouble;
  clearMessage(&trouble);
  uint32_t random = 20261220u;
  for (uint32_t chunk = 0; chunk < kColourCount / kChunk; ++chunk) {
    // Every colour of the chunk under a random alpha, which must not matter.
    for (uint32_t i = 0; i < kChunk; ++i) {
      chunkInput[i] = (nextRandom(&random) & 0xFF000000u) | (chunk << 16) | i;
      chunkExpected[i] = effectPixel(chunkInput[i]);
    }
    for (size_t k = 0; k < count; ++k) {
      if (!kernels[k].runnable) continue;
      copyWords(chunkWork, chunkInput, kChunk);
      kernels[k].row(chunkWork, kChunk);
      compareChunk(chunkWork, &mismatches[k]);
    }
    if (entry != nullptr) entryPointOnChunk(*entry, chunk, &entryMismatch, &trouble);
  }
  for (size_t k = 0; k < count; ++k) {
    if (kernels[k].runnable) reportColours(reporter, kernels[k].name, mismatches[k], "all 16777216 colours");
  }
  if (entry == nullptr) return;
  reportColours(reporter, "entry point", entryMismatch, "256 x 256 bitmaps, packed and padded rows");
  if (trouble.length != 0) report(reporter, "colours", "entry point, platform calls", false, trouble.text);
}

void checkLengths(const CheckKernel& kernel, const Reporter& reporter) {
  alignas(64) uint32_t buffer[kRunWords];
  uint32_t original[kRunWords];
  fillRunWords(original, kRunWords, 7u);
  for (size_t offset = 0; offset <= kMaxOffset; ++offset) {
    for (size_t length = 0; length <= kMaxLength; ++length) {
      Message message;
      clearMessage(&message);
      putRun(&message, offset, length);
      if (runKeepsItsBounds(kernel, buffer, original, kRunWords, offset, length, &message)) continue;
      report(reporter, "lengths", kernel.name, false, message.text);
      return;
    }
  }
  report(reporter, "lengths", kernel.name, true, "0..70 words at offsets 0..15, the words around kept");
}

namespace {

// The colours where the kernels' arithmetic turns: white (the one sum
// above 255 * 10^6, clamped to level 0), black, the rounded-down colour
// and each colour field alone at 255.
const uint32_t kEdgeColours[] = {0xFFFFFF, 0x000000, kRoundedDownColor, 0xFF0000, 0x00FF00, 0x0000FF};

// Apart from the loop, so that its message takes no stack there (which
// AddressSanitizer would poison and unpoison on every pass).
__attribute__((noinline)) void reportEdgeFailure(const Reporter& reporter, const CheckKernel& kernel,
                                                 uint32_t edge, size_t position, size_t offset, size_t length,
                                                 size_t word, uint32_t got, uint32_t want) {
  Message message;
  clearMessage(&message);
  put(&message, "colour ");
  putWord(&message, edge);
  put(&message, " at word ");
  putDecimal(&message, static_cast<uint32_t>(position));
  put(&message, ", ");
  putRun(&message, offset, length);
  put(&message, "word ");
  putDecimal(&message, static_cast<uint32_t>(word));
  put(&message, " is ");
  putWord(&message, got);
  put(&message, ", expected ");
  putWord(&message, want);
  report(reporter, "edges", kernel.name, false, message.text);
}

}  // namespace

void checkEdges(const CheckKernel& kernel, const Reporter& reporter) {
  alignas(64) uint32_t buffer[kRunWords];
  uint32_t original[kRunWords];
  uint32_t converted[kRunWords];
  uint32_t random = 11u;
  for (size_t i = 0; i < kRunWords; ++i) {
    original[i] = nextRandom(&random);
    converted[i] = effectPixel(original[i]);
  }
  for (const uint32_t colour : kEdgeColours) {
    for (size_t offset = 0; offset <= kMaxOffset; ++offset) {
      for (size_t length = 0; length <= kMaxLength; ++length) {
        for (size_t position = offset; position < offset + length; ++position) {
          const uint32_t edge = (nextRandom(&random) & 0xFF000000u) | colour;
          const uint32_t edgeConverted = effectPixel(edge);
          copyWords(buffer, original, kRunWords);
          buffer[position] = edge;
          kernel.row(buffer + offset, length);
          for (size_t i = 0; i < kRunWords; ++i) {
            const bool inRun = i >= offset && i < offset + length;
            const uint32_t want = i == position ? edgeConverted : inRun ? converted[i] : original[i];
            if (buffer[i] == want) continue;
            reportEdgeFailure(reporter, kernel, edge, position, offset, length, i, buffer[i], want);
            return;
          }
        }
      }
    }
  }
  report(reporter, "edges", kernel.name, true, "white, black, 0xF05CBA, each field at 255, in every lane");
}

void checkBounds(const CheckKernel& kernel, const GuardedWords& memory, const Reporter& reporter) {
  const bool paged = memory.first != nullptr && memory.count >= kGuardedWordsNeeded;
  // The run and 16 words on its open side; without pages, 16 guard words
  // on the other side as well.
  uint32_t fallback[kMaxLength + 32];
  uint32_t original[kMaxLength + 32];
  uint32_t random = 13u;
  for (size_t length = 0; length <= kMaxLength; ++length) {
    for (int side = 0; side < 2; ++side) {
      const bool ending = side == 0;
      uint32_t* window = fallback;
      size_t offset = 16;
      size_t words = length + 32;
      if (paged) {
        words = length + 16;
        window = ending ? memory.first + memory.count - words : memory.first;
        offset = ending ? 16 : 0;
      }
      for (size_t i = 0; i < words; ++i) original[i] = nextRandom(&random);
      if (length > 5) original[offset + 5] = 0x34000000u | kRoundedDownColor;
      Message message;
      clearMessage(&message);
      put(&message, "length ");
      putDecimal(&message, static_cast<uint32_t>(length));
      put(&message, ending ? " ending at " : " starting right after ");
      put(&message, paged ? "an inaccessible page: " : "16 guard words: ");
      if (runKeepsItsBounds(kernel, window, original, words, offset, length, &message)) continue;
      report(reporter, "bounds", kernel.name, false, message.text);
      return;
    }
  }
  report(reporter, "bounds", kernel.name, true,
         paged ? "0..70 words ending at, and starting after, an inaccessible page"
               : "0..70 words between guard words (no inaccessible page here)");
}

bool compareRaster(const uint32_t* original, const uint32_t* got, size_t count, const Raster& raster,
                   Message* message) {
  return compareWords(original, got, count, raster, " (a pixel)", " (not a pixel)", message);
}

// --- the entry point ----------------------------------------------------------

namespace {

const int32_t kRgba8888 = ANDROID_BITMAP_FORMAT_RGBA_8888;
// Formats added after the platform headers used here (API 26 and 33).
const int32_t kRgbaF16 = 9;
const int32_t kRgba1010102 = 10;

}  // namespace

// One row per case: what the platform reports, then what the entry point
// must do (platform calls made, converted, the line logged).
const EntryCase kEntryCases[] = {
    {"packed 7 x 5", 0, 0, 0, kRgba8888, 7, 5, 28, 3, true, nullptr},
    {"padded 5 x 4, stride 6 words", 0, 0, 0, kRgba8888, 5, 4, 24, 3, true, nullptr},
    {"padded 5 x 4, stride 8 words", 0, 0, 0, kRgba8888, 5, 4, 32, 3, true, nullptr},
    {"padded 5 x 4, stride 9 words", 0, 0, 0, kRgba8888, 5, 4, 36, 3, true, nullptr},
    {"padded 5 x 4, stride 64 words", 0, 0, 0, kRgba8888, 5, 4, 256, 3, true, nullptr},
    {"positive statuses", 1, 7, 0, kRgba8888, 7, 5, 28, 3, true, nullptr},
    {"unlockPixels fails", 0, 0, -1, kRgba8888, 7, 5, 28, 3, true, nullptr},
    {"zero width", 0, 0, 0, kRgba8888, 0, 4, 0, 3, false, nullptr},
    {"zero height", 0, 0, 0, kRgba8888, 5, 0, 20, 3, false, nullptr},
    {"zero width and height", 0, 0, 0, kRgba8888, 0, 0, 0, 3, false, nullptr},
    {"zero width, no address", 0, 0, 0, kRgba8888, 0, 4, 0, 3, false, nullptr, kLockGivesNull},
    {"zero height, no address", 0, 0, 0, kRgba8888, 4, 0, 16, 3, false, nullptr, kLockGivesNull},
    {"zero width and height, no address", 0, 0, 0, kRgba8888, 0, 0, 0, 3, false, nullptr, kLockGivesNull},
    // Padded rows of no pixels: no row address may be formed from null.
    {"zero width, stride 16, no address", 0, 0, 0, kRgba8888, 0, 4, 16, 3, false, nullptr, kLockGivesNull},
    {"getInfo fails", -1, 0, 0, kRgba8888, 7, 5, 28, 1, false, "AndroidBitmap_getInfo() failed ! error=-1"},
    {"getInfo: JNI exception", -2, 0, 0, kRgba8888, 5, 3, 24, 1, false,
     "AndroidBitmap_getInfo() failed ! error=-2"},
    {"lockPixels fails", 0, -3, 0, kRgba8888, 7, 5, 28, 2, false,
     "AndroidBitmap_lockPixels() failed ! error=-3"},
    {"lockPixels fails with the lowest status", 0, INT32_MIN, 0, kRgba8888, 5, 3, 24, 2, false,
     "AndroidBitmap_lockPixels() failed ! error=-2147483648"},
    {"format RGB_565", 0, 0, 0, ANDROID_BITMAP_FORMAT_RGB_565, 7, 5, 28, 1, false,
     "AndroidBitmap format is not RGBA_8888 ! format=4"},
    {"format A_8", 0, 0, 0, ANDROID_BITMAP_FORMAT_A_8, 5, 3, 24, 1, false,
     "AndroidBitmap format is not RGBA_8888 ! format=8"},
    {"format RGBA_F16", 0, 0, 0, kRgbaF16, 5, 3, 24, 1, false,
     "AndroidBitmap format is not RGBA_8888 ! format=9"},
    {"format RGBA_1010102", 0, 0, 0, kRgba1010102, 5, 3, 24, 1, false,
     "AndroidBitmap format is not RGBA_8888 ! format=10"},
    {"format NONE", 0, 0, 0, ANDROID_BITMAP_FORMAT_NONE, 7, 5, 28, 1, false,
     "AndroidBitmap format is not RGBA_8888 ! format=0"},
    {"negative format", 0, 0, 0, -1, 5, 3, 24, 1, false, "AndroidBitmap format is not RGBA_8888 ! format=-1"},
    {"stride shorter than a row", 0, 0, 0, kRgba8888, 5, 4, 16, 1, false,
     "AndroidBitmap stride is invalid ! stride=16"},
    {"stride not whole pixels", 0, 0, 0, kRgba8888, 5, 4, 22, 1, false,
     "AndroidBitmap stride is invalid ! stride=22"},
    {"stride of 2^31 bytes or more, not whole pixels", 0, 0, 0, kRgba8888, 5, 3, 0x80000002u, 1, false,
     "AndroidBitmap stride is invalid ! stride=2147483650"},
    // 4 x width does not fit in 32 bits; no stride can hold such a row.
    {"row wider than any stride", 0, 0, 0, kRgba8888, 0x40000001u, 2, 4, 1, false,
     "AndroidBitmap stride is invalid ! stride=4"},
    // A lock that reports success without an address: undone, nothing written.
    {"lockPixels gives a null address", 0, 0, 0, kRgba8888, 7, 5, 28, 3, false,
     "AndroidBitmap_lockPixels() gave no address ! status=0", kLockGivesNull},
    {"lockPixels, positive status, writes no address", 0, 5, 0, kRgba8888, 5, 3, 24, 3, false,
     "AndroidBitmap_lockPixels() gave no address ! status=5", kLockWritesNone},
    // A getInfo that reports success without writing the record: the
    // record describes no bitmap, so nothing is locked.
    {"getInfo writes no record", 0, 0, 0, kRgba8888, 7, 5, 28, 1, false,
     "AndroidBitmap_getInfo() gave no information ! status=0", kLockGivesPixels, kInfoWritesNone},
    {"getInfo, positive status, writes no record", 3, 0, 0, kRgba8888, 7, 5, 28, 1, false,
     "AndroidBitmap_getInfo() gave no information ! status=3", kLockGivesPixels, kInfoWritesNone},
};
const size_t kEntryCaseCount = sizeof kEntryCases / sizeof kEntryCases[0];

bool runEntryCase(const EntryCase& entryCase, const EntryMemory& memory, const EntryPlatform& platform,
                  Message* message) {
  EntryRecord record;
  runOnPlatform(platform, entryBitmapOf(entryCase, memory), &record);
  if (!entryBehaved(entryCase, record, message)) return false;
  if (record.unlocked && memory.atUnlock != nullptr &&
      !nothingWrittenAfterUnlock(memory.words, memory.atUnlock, memory.count, message)) {
    return false;
  }
  Raster raster = {memory.firstPixel, 0, 0, 0};
  if (entryCase.converted) {
    raster = Raster{memory.firstPixel, entryCase.width, entryCase.height, entryCase.strideBytes / 4u};
  }
  return compareRaster(memory.original, memory.words, memory.count, raster, message);
}

namespace {

// The case's memory: 16 guard words, then the bitmap and guard words to
// the end; enough for the widest case of the table.
const size_t kEntryLead = 16;
const size_t kEntryWords = 320;

}  // namespace

void checkEntryCase(const EntryCase& entryCase, const EntryPlatform& platform, const Reporter& reporter) {
  uint32_t words[kEntryWords];
  uint32_t original[kEntryWords];
  uint32_t atUnlock[kEntryWords];
  for (size_t i = 0; i < kEntryWords; ++i) original[i] = words[i] = guardWord(i) ^ 0x5A5A5A5Au;
  const EntryMemory memory = {words, original, kEntryWords, kEntryLead, atUnlock};
  Message message;
  clearMessage(&message);
  if (!runEntryCase(entryCase, memory, platform, &message)) {
    report(reporter, "entry", entryCase.name, false, message.text);
    return;
  }
  report(reporter, "entry", entryCase.name, true,
         entryCase.converted           ? "converted, nothing logged"
         : entryCase.logged != nullptr ? "logged, untouched"
                                       : "untouched");
}

}  // namespace checks
}  // namespace kestrune
