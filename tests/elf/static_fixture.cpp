// SPDX-License-Identifier: Apache-2.0
// Scratch static programs for check_static.sh, linked as kestrune-selftest
// is (no C library, no start files, its own _start): one clean, the others
// each with one thing the self-test's start code would have to do and
// never does. KESTRUNE_STATIC_FAULT selects it. They are never run.
#define STATIC_FAULT_NONE 0
#define STATIC_FAULT_INIT_ARRAY 1
#define STATIC_FAULT_PREINIT_ARRAY 2
#define STATIC_FAULT_FINI_ARRAY 3
#define STATIC_FAULT_CTORS 4
#define STATIC_FAULT_DTORS 5
#define STATIC_FAULT_INIT_SECTION 6
#define STATIC_FAULT_FINI_SECTION 7
#define STATIC_FAULT_TLS 8
#define STATIC_FAULT_WX_SEGMENT 9
// riscv64: a _start that leaves gp unset.
#define STATIC_FAULT_NO_GLOBAL_POINTER 10
// An initialiser array under a name of its own: its section type says what
// it is.
#define STATIC_FAULT_NAMED_INIT_ARRAY 11
// riscv64: a _start that sets gp as it should, to another address.
#define STATIC_FAULT_WRONG_GLOBAL_POINTER 12

// Volatile, so that no initialiser is optimised away as having no effect.
static volatile int touched;
static void touch() { touched = touched + 1; }

#if KESTRUNE_STATIC_FAULT == STATIC_FAULT_INIT_ARRAY
// A global initialiser, as a static object's constructor makes one.
__attribute__((constructor)) static void initialise() { touch(); }
#elif KESTRUNE_STATIC_FAULT == STATIC_FAULT_PREINIT_ARRAY
__attribute__((section(".preinit_array"), used)) static void (*const preinitialiser)() = touch;
#elif KESTRUNE_STATIC_FAULT == STATIC_FAULT_FINI_ARRAY
__attribute__((destructor)) static void finalise() { touch(); }
#elif KESTRUNE_STATIC_FAULT == STATIC_FAULT_CTORS
// The older tables (-fno-use-init-array), which lld keeps under their names.
__attribute__((section(".ctors"), used)) static void (*const constructor)() = touch;
#elif KESTRUNE_STATIC_FAULT == STATIC_FAULT_DTORS
__attribute__((section(".dtors"), used)) static void (*const destructor)() = touch;
#elif KESTRUNE_STATIC_FAULT == STATIC_FAULT_INIT_SECTION
__attribute__((section(".init"), used)) static void initSection() { touch(); }
#elif KESTRUNE_STATIC_FAULT == STATIC_FAULT_FINI_SECTION
__attribute__((section(".fini"), used)) static void finiSection() { touch(); }
#elif KESTRUNE_STATIC_FAULT == STATIC_FAULT_TLS
// Without emulated TLS (the default before API 29), as a native thread-local
// is at API 29 and later: a PT_TLS segment the thread pointer must reach.
static __thread volatile int perThread = 1;
#elif KESTRUNE_STATIC_FAULT == STATIC_FAULT_NAMED_INIT_ARRAY
__asm__(
    ".section .kestrune_startup, \"aw\", %init_array\n"
    ".p2align 3\n"
    ".quad fixtureMain\n"
    ".previous\n");
#elif KESTRUNE_STATIC_FAULT == STATIC_FAULT_WX_SEGMENT
// A section both writable and executable: lld gives it a LOAD segment of its
// own with both flags.
__asm__(
    ".section .text.writable, \"awx\", %progbits\n"
    ".byte 0\n"
    ".previous\n");
#endif

extern "C" [[noreturn]] __attribute__((used)) void fixtureMain() {
#if KESTRUNE_STATIC_FAULT == STATIC_FAULT_TLS
  perThread = perThread + 1;
#endif
  for (;;) touch();
}

// The entry point. On riscv64 it sets gp first, as the self-test's does.
#if defined(__riscv) && KESTRUNE_STATIC_FAULT == STATIC_FAULT_WRONG_GLOBAL_POINTER
// The same two instructions, for fixtureMain's address; __global_pointer$
// is still referenced, so the linker defines it.
__asm__(
    ".text\n"
    ".globl _start\n"
    "_start:\n"
    ".option push\n"
    ".option norelax\n"
    "lla gp, fixtureMain\n"
    "j fixtureMain\n"
    "lla t0, __global_pointer$\n"
    ".option pop\n");
#elif defined(__riscv) && KESTRUNE_STATIC_FAULT != STATIC_FAULT_NO_GLOBAL_POINTER
__asm__(
    ".text\n"
    ".globl _start\n"
    "_start:\n"
    ".option push\n"
    ".option norelax\n"
    "lla gp, __global_pointer$\n"
    ".option pop\n"
    "j fixtureMain\n");
#else
extern "C" [[noreturn]] void _start() { fixtureMain(); }
#endif
