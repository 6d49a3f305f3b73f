// SPDX-License-Identifier: Apache-2.0
// The self-test's runner of the check core (harness/): every check on
// this CPU, one line each, and the pages the core's bounds check needs,
// mapped with the self-test's own system calls.
#include "bitmap.h"
#include "check_core.h"
#include "output.h"
#include "recording_entry_platform.h"
#include "selftest.h"
#include "system.h"

using namespace kestrune::checks;

namespace {

// check <group> <name> pass  <what>   or   FAIL  <the first failure>
void reportLine(void* context, const CheckOutcome& outcome) {
  CheckTally* tally = static_cast<CheckTally*>(context);
  out("check ");
  outLeft(outcome.group, 9);
  outLeft(outcome.name, 28);
  outChar(' ');
  if (outcome.passed) {
    ++tally->passed;
    out("pass  ");
  } else {
    ++tally->failed;
    out("FAIL  ");
  }
  out(outcome.text);
  outChar('\n');
}

// One page with an inaccessible page on either side; none (the core then
// uses guard words, and its bounds check says so) where the system refuses
// or either side is found writable after all: the check's runs end at the
// page after the words and start right after the page before them.
GuardedWords guardedPage() {
  const unsigned long kAuxvPageSize = 6;  // AT_PAGESZ
  const size_t page = getauxval(kAuxvPageSize) != 0 ? getauxval(kAuxvPageSize) : 4096;
  uint8_t* mapping = static_cast<uint8_t*>(mapMemory(3 * page));
  if (mapping == nullptr) return GuardedWords{nullptr, 0};
  if (protectNoAccess(mapping, page) != 0 || protectNoAccess(mapping + 2 * page, page) != 0 ||
      !refusesWrites(mapping + page - 16) || !refusesWrites(mapping + 2 * page)) {
    unmapMemory(mapping, 3 * page);
    return GuardedWords{nullptr, 0};
  }
  return GuardedWords{reinterpret_cast<uint32_t*>(mapping + page), page / sizeof(uint32_t)};
}

// Any JNI function the library might call: the self-test's JNIEnv has no
// Java behind it, so stop and say so.
void stopAtJniCall() {
  out("FAIL: the library called a JNI function; the self-test provides none\n");
  sysExit(3);
}

}  // namespace

void runChecks(const CheckKernel* kernels, size_t count, CheckTally* tally) {
  // Set before anything calls the entry point (the bench comes after).
  setUnexpectedJniCall(stopAtJniCall);
  const Reporter reporter = {reportLine, tally};
  const EntryPlatform platform = recordingPlatform(KESTRUNE_EFFECT_NATIVE);
  checkColours(kernels, count, &platform, reporter);
  const GuardedWords page = guardedPage();
  const CheckKernel dispatched = dispatchedKernel("effectPixels (dispatched)");
  for (size_t k = 0; k <= count; ++k) {
    const CheckKernel& kernel = k < count ? kernels[k] : dispatched;
    if (!kernel.runnable) continue;
    checkLengths(kernel, reporter);
    checkEdges(kernel, reporter);
    checkBounds(kernel, page, reporter);
  }
  for (size_t i = 0; i < kEntryCaseCount; ++i) checkEntryCase(kEntryCases[i], platform, reporter);
}
