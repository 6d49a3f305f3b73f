// SPDX-License-Identifier: Apache-2.0
// AddressSanitizer's defaults for programs that run under qemu-user.
// LeakSanitizer stops the world with ptrace, which qemu-user does not
// emulate: at exit it reports "LeakSanitizer has encountered a fatal error"
// and fails the program. The leak check is off; every other check runs.
// (ASAN_OPTIONS set for qemu with -E does not reach the runtime, which
// reads /proc/self/environ, the host process's.)
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
