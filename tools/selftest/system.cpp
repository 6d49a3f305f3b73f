// SPDX-License-Identifier: Apache-2.0
// Start code and system calls, per architecture. The kernel starts the
// program at _start with the stack holding argc, argv, envp and the
// auxiliary vector; the start code hands that address to selftestEntry,
// which never returns. selftestSyscall takes the call's number and six
// arguments in the C calling convention and moves them to the registers
// of the kernel's convention. Both are assembly at file scope, so no
// compiler's register allocation (Thumb's frame pointer r7, i386's PIC
// register ebx) stands in the way.
#include "system.h"

extern "C" [[noreturn]] void selftestEntry(long* stack);

#if defined(__aarch64__)

__asm__(
    ".text\n"
    ".globl _start\n"
    ".type _start, %function\n"
    "_start:\n"
    "  mov x29, #0\n"
    "  mov x30, #0\n"
    "  mov x0, sp\n"
    "  bl selftestEntry\n"
    "  brk #0\n"
    ".globl selftestSyscall\n"
    ".type selftestSyscall, %function\n"
    "selftestSyscall:\n"
    "  mov x8, x0\n"
    "  mov x0, x1\n"
    "  mov x1, x2\n"
    "  mov x2, x3\n"
    "  mov x3, x4\n"
    "  mov x4, x5\n"
    "  mov x5, x6\n"
    "  svc #0\n"
    "  ret\n");

#elif defined(__arm__)

// ARM state for both, whether the rest is Thumb or not: the kernel enters
// _start in ARM state, and Thumb-1 has no svc with r7 free to hold the
// number. lld turns the calls between the states into blx.
__asm__(
    ".text\n"
    ".arm\n"
    ".globl _start\n"
    ".type _start, %function\n"
    "_start:\n"
    "  mov r11, #0\n"
    "  mov lr, #0\n"
    "  mov r0, sp\n"
    "  bic sp, sp, #7\n"
    "  bl selftestEntry\n"
    "  udf #0\n"
    ".globl selftestSyscall\n"
    ".type selftestSyscall, %function\n"
    "selftestSyscall:\n"
    "  push {r4, r5, r7, lr}\n"
    "  mov r7, r0\n"
    "  mov r0, r1\n"
    "  mov r1, r2\n"
    "  mov r2, r3\n"
    "  ldr r3, [sp, #16]\n"
    "  ldr r4, [sp, #20]\n"
    "  ldr r5, [sp, #24]\n"
    "  svc #0\n"
    "  pop {r4, r5, r7, lr}\n"
    "  bx lr\n"
#if defined(__thumb__)
    ".thumb\n"
#endif
);

#elif defined(__x86_64__)

__asm__(
    ".text\n"
    ".globl _start\n"
    ".type _start, @function\n"
    "_start:\n"
    "  xor %ebp, %ebp\n"
    "  mov %rsp, %rdi\n"
    "  and $-16, %rsp\n"
    "  call selftestEntry\n"
    "  hlt\n"
    ".globl selftestSyscall\n"
    ".type selftestSyscall, @function\n"
    "selftestSyscall:\n"
    "  mov %rdi, %rax\n"
    "  mov %rsi, %rdi\n"
    "  mov %rdx, %rsi\n"
    "  mov %rcx, %rdx\n"
    "  mov %r8, %r10\n"
    "  mov %r9, %r8\n"
    "  mov 8(%rsp), %r9\n"
    "  syscall\n"
    "  ret\n");

#elif defined(__i386__)

// int $0x80 works on every kernel and CPU, without the vDSO.
__asm__(
    ".text\n"
    ".globl _start\n"
    ".type _start, @function\n"
    "_start:\n"
    "  xor %ebp, %ebp\n"
    "  mov %esp, %eax\n"
    "  and $-16, %esp\n"
    "  sub $12, %esp\n"
    "  push %eax\n"
    "  call selftestEntry\n"
    "  hlt\n"
    ".globl selftestSyscall\n"
    ".type selftestSyscall, @function\n"
    "selftestSyscall:\n"
    "  push %ebx\n"
    "  push %esi\n"
    "  push %edi\n"
    "  push %ebp\n"
    "  mov 20(%esp), %eax\n"
    "  mov 24(%esp), %ebx\n"
    "  mov 28(%esp), %ecx\n"
    "  mov 32(%esp), %edx\n"
    "  mov 36(%esp), %esi\n"
    "  mov 40(%esp), %edi\n"
    "  mov 44(%esp), %ebp\n"
    "  int $0x80\n"
    "  pop %ebp\n"
    "  pop %edi\n"
    "  pop %esi\n"
    "  pop %ebx\n"
    "  ret\n");

#elif defined(__riscv) && __riscv_xlen == 64

// gp first, as the psABI's start code sets it: a linker that relaxes
// against __global_pointer$ (GNU ld does by default, lld 17 and later with
// --relax-gp) turns accesses near it into gp-relative ones. Its own load is
// kept from being relaxed (norelax), which would make it gp-relative too.
// scripts/lib/check_static.sh checks that _start begins so.
__asm__(
    ".text\n"
    ".globl _start\n"
    ".type _start, @function\n"
    "_start:\n"
    "  .option push\n"
    "  .option norelax\n"
    "  lla gp, __global_pointer$\n"
    "  .option pop\n"
    "  mv a0, sp\n"
    "  andi sp, sp, -16\n"
    "  call selftestEntry\n"
    "  unimp\n"
    ".globl selftestSyscall\n"
    ".type selftestSyscall, @function\n"
    "selftestSyscall:\n"
    "  mv a7, a0\n"
    "  mv a0, a1\n"
    "  mv a1, a2\n"
    "  mv a2, a3\n"
    "  mv a3, a4\n"
    "  mv a4, a5\n"
    "  mv a5, a6\n"
    "  ecall\n"
    "  ret\n");

#else
#error "kestrune-selftest has no start code for this architecture"
#endif

namespace {

// The calls' numbers: AArch64 and RISC-V share the generic table; 32-bit ARM
// and x86 map memory with mmap2 (offsets in pages; only 0 is used).
#if defined(__aarch64__) || defined(__riscv)
const long kSysOpenat = 56, kSysClose = 57, kSysRead = 63, kSysWrite = 64, kSysExitGroup = 94,
           kSysClockGettime = 113, kSysSchedSetaffinity = 122, kSysSchedGetaffinity = 123, kSysMunmap = 215,
           kSysMmap = 222;
#elif defined(__arm__)
const long kSysRead = 3, kSysWrite = 4, kSysClose = 6, kSysMunmap = 91, kSysMmap = 192,
           kSysSchedSetaffinity = 241, kSysSchedGetaffinity = 242, kSysExitGroup = 248,
           kSysClockGettime = 263, kSysOpenat = 322;
#elif defined(__x86_64__)
const long kSysRead = 0, kSysWrite = 1, kSysClose = 3, kSysMmap = 9, kSysMunmap = 11,
           kSysSchedSetaffinity = 203, kSysSchedGetaffinity = 204, kSysClockGettime = 228,
           kSysExitGroup = 231, kSysOpenat = 257;
#elif defined(__i386__)
const long kSysRead = 3, kSysWrite = 4, kSysClose = 6, kSysMunmap = 91, kSysMmap = 192,
           kSysSchedSetaffinity = 241, kSysSchedGetaffinity = 242, kSysExitGroup = 252,
           kSysClockGettime = 265, kSysOpenat = 295;
#endif

const long kAtFdCwd = -100;
const long kEinval = 22;
const long kClockMonotonic = 1;
const long kProtReadWrite = 0x3;
const long kMapPrivateAnonymous = 0x22;

long call(long number, long a0 = 0, long a1 = 0, long a2 = 0, long a3 = 0, long a4 = 0, long a5 = 0) {
  return selftestSyscall(number, a0, a1, a2, a3, a4, a5);
}

bool failed(long result) { return result < 0 && result > -4096; }

}  // namespace

extern "C" [[noreturn]] __attribute__((used)) void selftestEntry(long* stack) {
  const int argc = static_cast<int>(stack[0]);
  char** argv = reinterpret_cast<char**>(stack + 1);
  char** envp = argv + argc + 1;
  while (*envp != nullptr) ++envp;
  setAuxiliaryVector(reinterpret_cast<const unsigned long*>(envp + 1));
  sysExit(selftestMain(argc, argv));
}

long sysWrite(int fd, const void* data, size_t size) {
  return call(kSysWrite, fd, reinterpret_cast<long>(data), static_cast<long>(size));
}

void sysExit(int status) {
  for (;;) call(kSysExitGroup, status);
}

long monotonicNanoseconds(double* nanoseconds) {
  long now[2] = {0, 0};  // struct timespec: seconds and nanoseconds, each a long
  const long result = call(kSysClockGettime, kClockMonotonic, reinterpret_cast<long>(now));
  if (failed(result)) return result;
  *nanoseconds = static_cast<double>(now[0]) * 1e9 + static_cast<double>(now[1]);
  return 0;
}

long getCpuAffinity(CpuMask* mask) {
  for (size_t bytes = kCpuMaskFirstBytes;; bytes *= 2) {
    memset(mask->bits, 0, sizeof mask->bits);
    // The kernel's answer is the size it wrote: success.
    const long result =
        call(kSysSchedGetaffinity, 0, static_cast<long>(bytes), reinterpret_cast<long>(mask->bits));
    if (!failed(result)) {
      mask->bytes = bytes;
      return 0;
    }
    if (result != -kEinval || bytes * 2 > kCpuMaskMostBytes) return result;
  }
}

long setCpuAffinity(const CpuMask& mask) {
  const long result =
      call(kSysSchedSetaffinity, 0, static_cast<long>(mask.bytes), reinterpret_cast<long>(mask.bits));
  return failed(result) ? result : 0;
}

long readSmallFile(const char* path, char* text, size_t size) {
  text[0] = '\0';
  const long fd = call(kSysOpenat, kAtFdCwd, reinterpret_cast<long>(path), 0);
  if (failed(fd)) return fd;
  size_t length = 0;
  while (length + 1 < size) {
    const long got =
        call(kSysRead, fd, reinterpret_cast<long>(text + length), static_cast<long>(size - 1 - length));
    if (failed(got)) {
      call(kSysClose, fd);
      return got;
    }
    if (got == 0) break;
    length += static_cast<size_t>(got);
  }
  text[length] = '\0';
  call(kSysClose, fd);
  return static_cast<long>(length);
}

void* mapMemory(size_t bytes) {
  const long address =
      call(kSysMmap, 0, static_cast<long>(bytes), kProtReadWrite, kMapPrivateAnonymous, -1, 0);
  return failed(address) ? nullptr : reinterpret_cast<void*>(address);
}

void unmapMemory(void* address, size_t bytes) {
  call(kSysMunmap, reinterpret_cast<long>(address), static_cast<long>(bytes));
}

namespace {

#if defined(__aarch64__) || defined(__riscv)
const long kSysMprotect = 226;
#elif defined(__x86_64__)
const long kSysMprotect = 10;
#else  // 32-bit ARM and x86
const long kSysMprotect = 125;
#endif
const long kProtNone = 0;

}  // namespace

bool refusesWrites(void* address) {
  // clock_gettime writes its 16 bytes through the kernel, which checks the
  // page first (the vDSO would write from user code).
  const long kEfault = 14;
  return call(kSysClockGettime, kClockMonotonic, reinterpret_cast<long>(address)) == -kEfault;
}

long protectNoAccess(void* address, size_t bytes) {
  const long result =
      call(kSysMprotect, reinterpret_cast<long>(address), static_cast<long>(bytes), kProtNone);
  return failed(result) ? result : 0;
}
