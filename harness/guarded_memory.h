// SPDX-License-Identifier: Apache-2.0
// Memory that faults on the first byte read or written outside the buffer,
// for the kernel tests, the check core's own test and the fuzz targets: one
// region is reserved once, with an inaccessible page after it, and each
// buffer is placed so that it ends a chosen number of bytes before that
// page. The pages wholly before the buffer are made inaccessible as well,
// so an underrun faults within one page.
#ifndef KESTRUNE_HARNESS_GUARDED_MEMORY_H
#define KESTRUNE_HARNESS_GUARDED_MEMORY_H

#include <stddef.h>
#include <stdint.h>

struct GuardedRegion {
  uint8_t* base;  // first usable page; the page before it is a guard
  uint8_t* end;   // first byte of the guard page after the region
  size_t pageSize;
  uint8_t* accessible;  // pages from here to end are readable and writable
};

// Reserves room for buffers of up to capacity bytes; aborts if the system
// refuses.
void reserveGuardedRegion(GuardedRegion* region, size_t capacity);

// Returns size bytes that end gapAfter bytes before the guard page. Bytes
// from the start of the buffer's first page up to the guard page stay
// accessible; everything before that page faults.
uint8_t* placeGuarded(GuardedRegion* region, size_t size, size_t gapAfter);

#endif
