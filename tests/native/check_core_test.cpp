// SPDX-License-Identifier: Apache-2.0
// The check core (harness/) checked: faults planted in fake kernels and
// fake entry points, driven through the core's own checks, each of which
// the core must report by its own message. Every runner runs that core, the
// on-device self-test included, so a core weakened to compare half of each
// chunk, to stop the length check at 7 words, to ignore the log tag or to
// give every colour the alpha 0xFF fails here.
#include "check_core.h"

#include <android/bitmap.h>
#include <android/log.h>
#include <gtest/gtest.h>
#include <stdint.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "check_runner.h"
#include "effect.h"
#include "effect_pixel.h"
#include "effect_row.h"
#include "recording_entry_platform.h"

using namespace kestrune;
using namespace kestrune::checks;

namespace {

struct Outcome {
  std::string group;
  std::string name;
  bool passed;
  std::string text;
};

// Whether `text` is what `pattern` describes, whole: # stands for one
// lower-case hex digit, * for any run of characters, the rest for itself.
bool matches(const char* pattern, const char* text) {
  if (*pattern == '\0') return *text == '\0';
  if (*pattern == '*') {
    for (const char* rest = text;; ++rest) {
      if (matches(pattern + 1, rest)) return true;
      if (*rest == '\0') return false;
    }
  }
  if (*text == '\0') return false;
  const bool hex = (*text >= '0' && *text <= '9') || (*text >= 'a' && *text <= 'f');
  if (*pattern == '#' ? !hex : *pattern != *text) return false;
  return matches(pattern + 1, text + 1);
}

void collect(void* context, const CheckOutcome& outcome) {
  static_cast<std::vector<Outcome>*>(context)->push_back(
      Outcome{outcome.group, outcome.name, outcome.passed, outcome.text});
}

// --- Planted kernels: exact (the integer row), then the fault ---------------

void exact(uint32_t* pixels, size_t count) { effectRowInteger(pixels, count); }

// The last word of the chunk whose red is 0x80 comes out one off.
void wrongAtTheEndOfAChunk(uint32_t* pixels, size_t count) {
  const uint32_t last = count != 0 ? pixels[count - 1] : 0;
  effectRowInteger(pixels, count);
  if (count == 1u << 16 && (last & 0xFFFFFF) == 0x80FFFF) pixels[count - 1] ^= 1;
}

// Each word's alpha passed through instead of made opaque.
void keepsTheAlpha(uint32_t* pixels, size_t count) {
  for (size_t start = 0; start < count; start += 256) {
    uint32_t alphas[256];
    const size_t block = count - start < 256 ? count - start : 256;
    for (size_t i = 0; i < block; ++i) alphas[i] = pixels[start + i] & 0xFF000000u;
    effectRowInteger(pixels + start, block);
    for (size_t i = 0; i < block; ++i) pixels[start + i] = (pixels[start + i] & 0xFFFFFFu) | alphas[i];
  }
}

// A tail (a run that is not a whole number of 8-word blocks) ends one off.
void wrongInTheTail(uint32_t* pixels, size_t count) {
  effectRowInteger(pixels, count);
  if (count % 8 != 0) pixels[count - 1] ^= 0x100;
}

// A run starting at an odd word starts one off.
void wrongAtAnOddOffset(uint32_t* pixels, size_t count) {
  effectRowInteger(pixels, count);
  if (count != 0 && (reinterpret_cast<uintptr_t>(pixels) / 4) % 2 == 1) pixels[0] ^= 1;
}

// The eighth word of a run is wrong: only runs of 8 words or more show it.
void wrongFromTheEighthWord(uint32_t* pixels, size_t count) {
  effectRowInteger(pixels, count);
  if (count >= 8) pixels[7] ^= 1;
}

// White comes out as level 1.
void wrongForWhite(uint32_t* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const bool white = (pixels[i] & 0xFFFFFFu) == 0xFFFFFFu;
    effectRowInteger(pixels + i, 1);
    if (white) pixels[i] = 0xFF010101u;
  }
}

// The word after the run is written.
void writesOnePastTheRun(uint32_t* pixels, size_t count) {
  effectRowInteger(pixels, count);
  pixels[count] = ~pixels[count];
}

// Where the planted reads go, so that they are made.
volatile uint32_t readSink;

// The word after the run is read, as a vector load running one block ahead
// would.
void readsOnePastTheRun(uint32_t* pixels, size_t count) {
  readSink = *static_cast<volatile const uint32_t*>(pixels + count);
  effectRowInteger(pixels, count);
}

// The word before the run is read.
void readsOneBeforeTheRun(uint32_t* pixels, size_t count) {
  readSink = *static_cast<volatile const uint32_t*>(pixels - 1);
  effectRowInteger(pixels, count);
}

CheckKernel planted(const char* name, RowFunction row) {
  return CheckKernel{name, row, true, kKernelInteger};
}

struct PlantedKernel {
  const char* fault;
  RowFunction row;
  void (*check)(const CheckKernel& kernel, const Reporter& reporter);
  const char* group;
  const char* message;  // as matches() reads it
};

void checkBoundsWithoutPages(const CheckKernel& kernel, const Reporter& reporter) {
  checkBounds(kernel, GuardedWords{nullptr, 0}, reporter);
}

const PlantedKernel kPlantedKernels[] = {
    {"a wrong word in a tail", wrongInTheTail, checkLengths, "lengths",
     "offset 0, length 1: word 0 (in the run) was 0x########, got 0x########, expected 0x########"},
    {"a wrong word at an odd offset", wrongAtAnOddOffset, checkLengths, "lengths",
     "offset 1, length 1: word 1 (in the run) *"},
    {"a wrong word past 7 words", wrongFromTheEighthWord, checkLengths, "lengths",
     "offset 0, length 8: word 7 (in the run) *"},
    {"a word written past the run", writesOnePastTheRun, checkLengths, "lengths",
     "offset 0, length 0: word 0 (outside the run) was 0x########, got 0x########, expected it kept"},
    {"white one level off", wrongForWhite, checkEdges, "edges",
     "colour 0x##ffffff at word 0, offset 0, length 1: word 0 is 0xff010101, expected 0xff000000"},
    {"a word written past the run, no pages", writesOnePastTheRun, checkBoundsWithoutPages, "bounds",
     "length 0 ending at 16 guard words: word 16 (outside the run) *"},
};

TEST(CheckCore, ReportsEachPlantedKernelFaultByItsOwnMessage) {
  for (const PlantedKernel& fault : kPlantedKernels) {
    std::vector<Outcome> outcomes;
    fault.check(planted(fault.fault, fault.row), Reporter{collect, &outcomes});
    ASSERT_EQ(outcomes.size(), 1u) << fault.fault;
    EXPECT_EQ(outcomes[0].group, fault.group) << fault.fault;
    EXPECT_EQ(outcomes[0].name, fault.fault);
    EXPECT_FALSE(outcomes[0].passed) << fault.fault;
    EXPECT_TRUE(matches(fault.message, outcomes[0].text.c_str())) << fault.fault << ": " << outcomes[0].text;
  }
}

TEST(CheckCore, PassesTheExactRowInEveryKernelCheck) {
  std::vector<Outcome> outcomes;
  const Reporter reporter = {collect, &outcomes};
  const CheckKernel kernel = planted("exact", exact);
  checkLengths(kernel, reporter);
  checkEdges(kernel, reporter);
  checkBounds(kernel, guardedPage(), reporter);
  checkBounds(kernel, GuardedWords{nullptr, 0}, reporter);
  ASSERT_EQ(outcomes.size(), 4u);
  for (const Outcome& outcome : outcomes)
    EXPECT_TRUE(outcome.passed) << outcome.group << ": " << outcome.text;
  EXPECT_EQ(outcomes[2].text, "0..70 words ending at, and starting after, an inaccessible page");
}

// A kernel that reads one word past either end of its run must fault on
// the pages the runner gives: nothing in the checks could see the read.
TEST(CheckCoreDeathTest, AReadPastEitherEndOfTheRunFaultsAtTheInaccessiblePage) {
  const Reporter reporter = googleTestReporter();
  const GuardedWords page = guardedPage();
  const rlimit noCoreFile = {0, 0};
  EXPECT_DEATH(
      {
        setrlimit(RLIMIT_CORE, &noCoreFile);
        checkBounds(planted("reads past", readsOnePastTheRun), page, reporter);
      },
      "");
  EXPECT_DEATH(
      {
        setrlimit(RLIMIT_CORE, &noCoreFile);
        checkBounds(planted("reads before", readsOneBeforeTheRun), page, reporter);
      },
      "");
}

// --- Planted entry points ----------------------------------------------------

void convert(JNIEnv* env, jobject bitmap, const AndroidBitmapInfo& info, void* pixels, bool unlock) {
  effectPixels(static_cast<uint32_t*>(pixels), info.width, info.height, info.stride / 4);
  if (unlock) AndroidBitmap_unlockPixels(env, bitmap);
}

// Refuses a bitmap of another format with the given line, or with none
// (tag nullptr).
template <int kPriority, const char* const* kTag, const char* const* kFormat>
void refusesFormatsWith(JNIEnv* env, jobject, jobject bitmap) {
  AndroidBitmapInfo info;
  AndroidBitmap_getInfo(env, bitmap, &info);
  if (info.format != ANDROID_BITMAP_FORMAT_RGBA_8888 && *kTag != nullptr) {
    __android_log_print(kPriority, *kTag, *kFormat, info.format);
  }
}

const char* const kKestrune = "Kestrune";
const char* const kLowerCaseTag = "kestrune";
const char* const kNoTag = nullptr;
const char* const kRightLine = "AndroidBitmap format is not RGBA_8888 ! format=%d";
const char* const kWrongLine = "AndroidBitmap format is not RGBA ! format=%d";

void locksAndNeverUnlocks(JNIEnv* env, jobject, jobject bitmap) {
  AndroidBitmapInfo info;
  void* pixels = nullptr;
  AndroidBitmap_getInfo(env, bitmap, &info);
  AndroidBitmap_lockPixels(env, bitmap, &pixels);
  convert(env, bitmap, info, pixels, false);
}

void convertsAfterTheUnlock(JNIEnv* env, jobject, jobject bitmap) {
  AndroidBitmapInfo info;
  void* pixels = nullptr;
  AndroidBitmap_getInfo(env, bitmap, &info);
  AndroidBitmap_lockPixels(env, bitmap, &pixels);
  AndroidBitmap_unlockPixels(env, bitmap);
  convert(env, bitmap, info, pixels, false);
}

void asksForTheInfoTwice(JNIEnv* env, jobject, jobject bitmap) {
  AndroidBitmapInfo info;
  void* pixels = nullptr;
  AndroidBitmap_getInfo(env, bitmap, &info);
  AndroidBitmap_getInfo(env, bitmap, &info);
  AndroidBitmap_lockPixels(env, bitmap, &pixels);
  convert(env, bitmap, info, pixels, true);
}

// The right three calls, the lock before the information.
void locksBeforeAskingForTheInfo(JNIEnv* env, jobject, jobject bitmap) {
  AndroidBitmapInfo info;
  void* pixels = nullptr;
  AndroidBitmap_lockPixels(env, bitmap, &pixels);
  AndroidBitmap_getInfo(env, bitmap, &info);
  convert(env, bitmap, info, pixels, true);
}

void convertsThePaddingToo(JNIEnv* env, jobject, jobject bitmap) {
  AndroidBitmapInfo info;
  void* pixels = nullptr;
  AndroidBitmap_getInfo(env, bitmap, &info);
  AndroidBitmap_lockPixels(env, bitmap, &pixels);
  effectPixels(static_cast<uint32_t*>(pixels), info.stride / 4, info.height);
  AndroidBitmap_unlockPixels(env, bitmap);
}

void logsOnSuccess(JNIEnv* env, jobject, jobject bitmap) {
  AndroidBitmapInfo info;
  void* pixels = nullptr;
  AndroidBitmap_getInfo(env, bitmap, &info);
  AndroidBitmap_lockPixels(env, bitmap, &pixels);
  convert(env, bitmap, info, pixels, true);
  __android_log_print(ANDROID_LOG_ERROR, "Kestrune", "converted");
}

void callsWithAnotherEnvironment(JNIEnv*, jobject, jobject bitmap) {
  AndroidBitmapInfo info;
  AndroidBitmap_getInfo(nullptr, bitmap, &info);
}

struct PlantedEntry {
  const char* fault;
  EntryFunction entry;
  const char* caseName;  // of the core's table
  const char* message;   // as matches() reads it
};

const PlantedEntry kPlantedEntries[] = {
    {"no log line", refusesFormatsWith<ANDROID_LOG_ERROR, &kNoTag, &kRightLine>, "format RGB_565",
     "nothing logged; expected \"AndroidBitmap format is not RGBA_8888 ! format=4\""},
    {"a wrong log line", refusesFormatsWith<ANDROID_LOG_ERROR, &kKestrune, &kWrongLine>, "format RGB_565",
     "logged \"AndroidBitmap format is not RGBA ! format=4\"; expected \"AndroidBitmap format is not "
     "RGBA_8888 ! format=4\""},
    {"a wrong tag", refusesFormatsWith<ANDROID_LOG_ERROR, &kLowerCaseTag, &kRightLine>, "format RGB_565",
     "logged under the tag \"kestrune\"; expected \"Kestrune\""},
    {"a wrong priority", refusesFormatsWith<ANDROID_LOG_WARN, &kKestrune, &kRightLine>, "format RGB_565",
     "logged at priority 5; expected 6 (ERROR)"},
    {"a lock without its unlock", locksAndNeverUnlocks, "packed 7 x 5", "a lock without its unlock*"},
    {"words written after the unlock", convertsAfterTheUnlock, "packed 7 x 5",
     "word 16 was written after the unlock: 0x######## at the unlock, 0xff###### when the call returned"},
    {"a platform call too many", asksForTheInfoTwice, "packed 7 x 5",
     "platform calls: getInfo, getInfo, lockPixels, unlockPixels; expected getInfo, lockPixels, "
     "unlockPixels"},
    {"the calls out of order", locksBeforeAskingForTheInfo, "packed 7 x 5",
     "platform calls: lockPixels, getInfo, unlockPixels; expected getInfo, lockPixels, unlockPixels"},
    {"padding converted", convertsThePaddingToo, "padded 5 x 4, stride 8 words",
     "word 21 (not a pixel) was 0x########, got 0xff######, expected it kept"},
    {"a line logged on success", logsOnSuccess, "packed 7 x 5", "logged \"converted\"; expected nothing"},
    {"another JNIEnv", callsWithAnotherEnvironment, "getInfo fails",
     "a platform call came with another JNIEnv than the caller's"},
};

const EntryCase& entryCaseNamed(const char* name) {
  for (size_t i = 0; i < kEntryCaseCount; ++i) {
    if (std::string(kEntryCases[i].name) == name) return kEntryCases[i];
  }
  ADD_FAILURE() << "no entry case \"" << name << "\"";
  return kEntryCases[0];
}

TEST(CheckCore, ReportsEachPlantedEntryFaultByItsOwnMessage) {
  for (const PlantedEntry& fault : kPlantedEntries) {
    std::vector<Outcome> outcomes;
    checkEntryCase(entryCaseNamed(fault.caseName), recordingPlatform(fault.entry),
                   Reporter{collect, &outcomes});
    ASSERT_EQ(outcomes.size(), 1u) << fault.fault;
    EXPECT_EQ(outcomes[0].group, "entry") << fault.fault;
    EXPECT_FALSE(outcomes[0].passed) << fault.fault;
    EXPECT_TRUE(matches(fault.message, outcomes[0].text.c_str())) << fault.fault << ": " << outcomes[0].text;
  }
}

// --- The colours, in one pass: exact and planted kernels, a planted entry ---

// Converts each 256 x 256 chunk and then writes the word after its last row.
void writesPastTheLastRow(JNIEnv* env, jobject, jobject bitmap) {
  AndroidBitmapInfo info;
  void* pixels = nullptr;
  AndroidBitmap_getInfo(env, bitmap, &info);
  AndroidBitmap_lockPixels(env, bitmap, &pixels);
  convert(env, bitmap, info, pixels, false);
  uint32_t* words = static_cast<uint32_t*>(pixels);
  words[static_cast<size_t>(info.stride / 4) * info.height] ^= 1;
  AndroidBitmap_unlockPixels(env, bitmap);
}

TEST(CheckCore, ReportsEachPlantedColourFaultByItsOwnMessage) {
  const CheckKernel kernels[] = {planted("exact", exact), planted("end of a chunk", wrongAtTheEndOfAChunk),
                                 planted("alpha kept", keepsTheAlpha),
                                 CheckKernel{"not on this CPU", wrongInTheTail, false, kKernelInteger}};
  const EntryPlatform entry = recordingPlatform(writesPastTheLastRow);
  std::vector<Outcome> outcomes;
  checkColours(kernels, sizeof kernels / sizeof kernels[0], &entry, Reporter{collect, &outcomes});
  ASSERT_EQ(outcomes.size(), 5u);
  const struct {
    const char* name;
    bool passed;
    const char* message;
  } expected[] = {
      {"exact", true, "all 16777216 colours"},
      {"end of a chunk", false,
       "first wrong colour: input 0x##80ffff, got 0xff######, expected 0xff######; 1 of 16777216 colours "
       "differ"},
      // Every alpha but 0xFF shows: about 255 in 256 colours.
      {"alpha kept", false,
       "first wrong colour: input 0x########, got 0x########, expected 0xff######; 16###### of 16777216 "
       "colours differ"},
      {"entry point", true, "256 x 256 bitmaps, packed and padded rows"},
      {"entry point, platform calls", false, "a word after the last row changed (red 0)"},
  };
  for (size_t i = 0; i < outcomes.size(); ++i) {
    EXPECT_EQ(outcomes[i].group, "colours");
    EXPECT_EQ(outcomes[i].name, expected[i].name);
    EXPECT_EQ(outcomes[i].passed, expected[i].passed) << outcomes[i].name << ": " << outcomes[i].text;
    EXPECT_TRUE(matches(expected[i].message, outcomes[i].text.c_str()))
        << outcomes[i].name << ": " << outcomes[i].text;
  }
  // The kept alpha shows as the input's: "input 0xAA......, got 0xAA......".
  const std::string& alphaKept = outcomes[2].text;
  EXPECT_EQ(alphaKept.substr(28, 2), alphaKept.substr(44, 2)) << alphaKept;
}

// Converts each chunk, then changes the first padding word of a padded one.
void writesAPaddingWord(JNIEnv* env, jobject, jobject bitmap) {
  AndroidBitmapInfo info;
  void* pixels = nullptr;
  AndroidBitmap_getInfo(env, bitmap, &info);
  AndroidBitmap_lockPixels(env, bitmap, &pixels);
  convert(env, bitmap, info, pixels, false);
  if (info.stride / 4 > info.width) static_cast<uint32_t*>(pixels)[info.width] ^= 1;
  AndroidBitmap_unlockPixels(env, bitmap);
}

// The padded chunks' padding is checked too, not only their pixels and the
// words after the last row: the first padded chunk (red 1) shows it.
TEST(CheckCore, ReportsAPaddingWordWrittenInTheColourPass) {
  const EntryPlatform entry = recordingPlatform(writesAPaddingWord);
  std::vector<Outcome> outcomes;
  checkColours(nullptr, 0, &entry, Reporter{collect, &outcomes});
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_EQ(outcomes[0].name, "entry point");
  EXPECT_TRUE(outcomes[0].passed) << outcomes[0].text;
  EXPECT_EQ(outcomes[1].name, "entry point, platform calls");
  EXPECT_FALSE(outcomes[1].passed);
  EXPECT_EQ(outcomes[1].text, "a padding word changed (red 1)");
}

}  // namespace
