// SPDX-License-Identifier: Apache-2.0
// The exactness checks of the kernels, the dispatcher and the entry point,
// written once for every runner: the GoogleTest programs of the host, cross
// and sanitizer builds, the on-device self-test and the fuzzers. The core is
// freestanding (no C++ library, no heap, no exceptions; its scratch memory
// is static), so that the static self-test runs it as it is. It reports
// each check once, through the runner's callback, with the first failure's
// own message; the runner gives it the memory it cannot make itself, pages
// the process may not touch.
#ifndef KESTRUNE_CHECK_CORE_H
#define KESTRUNE_CHECK_CORE_H

#include <stddef.h>
#include <stdint.h>

#include "check_kernels.h"
#include "entry_platform.h"

namespace kestrune {
namespace checks {

// A check's message, built without the C library.
struct Message {
  char text[320];
  size_t length;
};

void clearMessage(Message* message);
void put(Message* message, const char* text);
void putDecimal(Message* message, uint32_t value);
void putSigned(Message* message, int32_t value);
void putWord(Message* message, uint32_t word);  // 0x and eight hex digits

struct CheckOutcome {
  const char* group;  // colours, lengths, edges, bounds, entry
  const char* name;   // the kernel's, or the entry case's
  bool passed;
  const char* text;  // what was checked, or the first failure
};

struct Reporter {
  void (*report)(void* context, const CheckOutcome& outcome);
  void* context;
};

// Words the process may touch with an inaccessible page right before
// `first` and right at `first + count`: {nullptr, 0} where the runner has
// none to give, and the bounds check then falls back to guard words.
struct GuardedWords {
  uint32_t* first;
  size_t count;
};
// At least this many words between the two pages.
const size_t kGuardedWordsNeeded = 128;

// The runs that reach every vector body, tail path and misalignment of
// every kernel: lengths 0..70 from each of the first 16 words of a 64-byte
// line.
const size_t kMaxLength = 70;
const size_t kMaxOffset = 15;

// All 2^24 colours, in chunks of one red value (2^16 colours) under random
// alphas, through every runnable kernel as one run per chunk and, with an
// entry platform, through the entry point as a 256 x 256 bitmap (packed
// rows for even chunks, padded rows for odd ones): each chunk's expected
// words are computed once and compared with all of them. One report per
// runnable kernel ("colours", its name) and one for the entry point
// ("colours", "entry point"); anything else the entry point did wrong
// meanwhile is a report of its own ("entry point, platform calls").
const size_t kMaxColourKernels = 16;
void checkColours(const CheckKernel* kernels, size_t count, const EntryPlatform* entry,
                  const Reporter& reporter);

// Every length 0..70 at every offset 0..15 of a 64-byte aligned buffer
// among random words: the run converted, every word around it kept.
void checkLengths(const CheckKernel& kernel, const Reporter& reporter);

// The colours where the kernels' arithmetic turns (white, black, the
// rounded-down 0xF05CBA, each field alone at 255) under random alphas at
// every position of every run of checkLengths.
void checkEdges(const CheckKernel& kernel, const Reporter& reporter);

// Every length 0..70 ending exactly at an inaccessible page, and starting
// right after one: a kernel that reads or writes past either end of its
// run faults at once, assembly loops included (which no sanitizer
// instruments).
void checkBounds(const CheckKernel& kernel, const GuardedWords& memory, const Reporter& reporter);

// One call of the entry point and what it must do.
struct EntryCase {
  const char* name;
  int getInfoStatus;
  int lockStatus;
  int unlockStatus;
  int32_t format;
  uint32_t width;
  uint32_t height;
  uint32_t strideBytes;  // as the platform reports it
  uint8_t calls;         // 1: getInfo; 2: and lockPixels; 3: and unlockPixels
  bool converted;        // every pixel converted where it lies; else nothing written
  const char* logged;    // the one ERROR line under "Kestrune", or nullptr for none
  LockAddress address = kLockGivesPixels;
  InfoAnswer info = kInfoWritten;
};

extern const EntryCase kEntryCases[];
extern const size_t kEntryCaseCount;

// The case on the core's own memory, guard words around the bitmap:
// reported as ("entry", its name).
void checkEntryCase(const EntryCase& entryCase, const EntryPlatform& platform, const Reporter& reporter);

// Memory of the caller's for one entry case: `count` words holding
// `original`, the bitmap's first pixel at word firstPixel, and room for the
// platform's copy at the unlock.
struct EntryMemory {
  uint32_t* words;
  const uint32_t* original;
  size_t count;
  size_t firstPixel;
  uint32_t* atUnlock;
};

// Runs the case: true when the entry point made exactly the case's platform
// calls, balanced its lock, logged what the case says (or nothing), wrote
// nothing after its unlock, converted every pixel (or none) and touched no
// other word; otherwise false, with the first thing it did wrong.
bool runEntryCase(const EntryCase& entryCase, const EntryMemory& memory, const EntryPlatform& platform,
                  Message* message);

// Rows of pixels among `count` words: height rows of width words,
// strideWords apart, the first at word `first`.
struct Raster {
  size_t first;
  uint32_t width;
  uint32_t height;
  size_t strideWords;
};

// True when every pixel of the raster in `got` is effectPixel of what
// `original` held there and every other word is as it was; otherwise
// false, with the first word that is not.
bool compareRaster(const uint32_t* original, const uint32_t* got, size_t count, const Raster& raster,
                   Message* message);

}  // namespace checks
}  // namespace kestrune

#endif
