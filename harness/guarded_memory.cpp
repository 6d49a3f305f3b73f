// SPDX-License-Identifier: Apache-2.0
#include "guarded_memory.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// An empty or reversed range makes no system call, so placeGuarded can pass equal bounds when the
// first page has not moved.
void protectOrDie(uint8_t* from, uint8_t* to, int protection) {
  if (from < to && mprotect(from, static_cast<size_t>(to - from), protection) != 0) {
    perror("mprotect");
    abort();
  }
}

}  // namespace

void reserveGuardedRegion(GuardedRegion* region, size_t capacity) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Rounds up to whole pages and adds one, which leaves a full-capacity buffer up to a page of
  // gapAfter: with 4096-byte pages, 5000 bytes give 8192 + 4096 = 12288.
  const size_t usable = (capacity + page - 1) / page * page + page;
  void* mapping = mmap(nullptr, usable + 2 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) {
    perror("mmap");
    abort();
  }
  region->pageSize = page;
  region->base = static_cast<uint8_t*>(mapping) + page;
  region->end = region->base + usable;
  // Nothing is accessible yet; the first placeGuarded opens the pages it needs.
  region->accessible = region->end;
}

uint8_t* placeGuarded(GuardedRegion* region, size_t size, size_t gapAfter) {
  if (size + gapAfter > static_cast<size_t>(region->end - region->base)) {
    fprintf(stderr, "guarded buffer of %zu bytes does not fit\n", size + gapAfter);
    abort();
  }
  uint8_t* start = region->end - gapAfter - size;
  const uintptr_t pageMask = ~static_cast<uintptr_t>(region->pageSize - 1);
  // With 4096-byte pages, 100 bytes and no gap start at end - 100, and their first page at end -
  // 4096.
  uint8_t* firstPage = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(start) & pageMask);
  // Only the pages whose access changes are touched: fuzz runs place one
  // buffer after another and two system calls per run are the cost.
  if (firstPage < region->accessible) {
    protectOrDie(firstPage, region->accessible, PROT_READ | PROT_WRITE);
  } else {
    protectOrDie(region->accessible, firstPage, PROT_NONE);
  }
  region->accessible = firstPage;
  return start;
}
