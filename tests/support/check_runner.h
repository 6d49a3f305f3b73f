// SPDX-License-Identifier: Apache-2.0
// How the GoogleTest programs run the check core (harness/): its failures
// as GoogleTest failures, and the guard pages it takes from this process.
#ifndef KESTRUNE_TESTS_CHECK_RUNNER_H
#define KESTRUNE_TESTS_CHECK_RUNNER_H

#include <gtest/gtest.h>
#include <stdint.h>

#include "check_core.h"
#include "guarded_memory.h"

namespace kestrune {
namespace checks {

inline void reportToGoogleTest(void*, const CheckOutcome& outcome) {
  if (!outcome.passed)
    ADD_FAILURE() << "check " << outcome.group << " " << outcome.name << ": " << outcome.text;
}

inline Reporter googleTestReporter() { return Reporter{reportToGoogleTest, nullptr}; }

// One page with an inaccessible page before and after it, mapped once.
inline GuardedWords guardedPage() {
  static GuardedRegion region;
  static uint32_t* page = nullptr;
  if (page == nullptr) {
    reserveGuardedRegion(&region, 1);
    page = reinterpret_cast<uint32_t*>(placeGuarded(&region, region.pageSize, 0));
  }
  return GuardedWords{page, region.pageSize / sizeof(uint32_t)};
}

}  // namespace checks
}  // namespace kestrune

#endif
