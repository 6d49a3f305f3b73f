// SPDX-License-Identifier: Apache-2.0
// The self-test's whole system layer: no C library, only the few system
// calls below (system.cpp holds the per-architecture start code and the
// call stub) and the helpers that compiled code may call (runtime.cpp).
#ifndef KESTRUNE_SELFTEST_SYSTEM_H
#define KESTRUNE_SELFTEST_SYSTEM_H

#include <stddef.h>
#include <stdint.h>

// The raw system call: a negative result in -4095..-1 is -errno.
extern "C" long selftestSyscall(long number, long a0, long a1, long a2, long a3, long a4, long a5);

// argc and argv as the kernel left them; the auxiliary vector is kept for
// getauxval.
int selftestMain(int argc, char** argv);

long sysWrite(int fd, const void* data, size_t size);
[[noreturn]] void sysExit(int status);
// CLOCK_MONOTONIC in nanoseconds, as a double: no 64-bit integer
// arithmetic, which 32-bit targets would need helper routines for. 0 or
// -errno; nothing is written on failure.
long monotonicNanoseconds(double* nanoseconds);
// A CPU mask as bytes (bit n of byte n / 8 is CPU n; every Android ABI is
// little-endian, so the kernel's long words read that way), of the size
// the kernel took. The kernel refuses (EINVAL) a mask with fewer bits than
// its possible CPUs, so getCpuAffinity starts at 128 bytes (1024 CPUs) and
// doubles the size up to 1024 bytes (8192 CPUs, the most Linux is built
// for). 0 or -errno.
const size_t kCpuMaskFirstBytes = 128;
const size_t kCpuMaskMostBytes = 1024;
struct CpuMask {
  uint8_t bits[kCpuMaskMostBytes];
  size_t bytes;  // the size the kernel took: bits[bytes..] are 0
};
long getCpuAffinity(CpuMask* mask);
long setCpuAffinity(const CpuMask& mask);
// Reads at most size - 1 bytes of a file and ends them with a NUL; the
// count read, or -errno.
long readSmallFile(const char* path, char* text, size_t size);
// Anonymous read-write memory, or nullptr.
void* mapMemory(size_t bytes);
void unmapMemory(void* address, size_t bytes);
// Makes whole pages inaccessible; 0 or -errno.
long protectNoAccess(void* address, size_t bytes);
// Whether the system refuses to write at `address` (the kernel's EFAULT),
// asked without touching it from user code: a write there would fault.
bool refusesWrites(void* address);

extern "C" unsigned long getauxval(unsigned long type);
void setAuxiliaryVector(const unsigned long* auxv);

extern "C" void* memcpy(void* to, const void* from, size_t size);
extern "C" void* memset(void* to, int value, size_t size);
extern "C" int memcmp(const void* a, const void* b, size_t size);

#endif
