// SPDX-License-Identifier: Apache-2.0
/* A library linked as the NDK links one when the build does not say
 * -nostartfiles: crtbegin_so.o then brings __dso_handle, its atexit and its
 * unload hook. The one export registers an exit handler through that
 * atexit and hands the handle's address to start_files_test.c, which checks
 * that the handler was registered with that address, and that unloading
 * the library passes it to __cxa_finalize. */
extern __attribute__((visibility("hidden"))) void* __dso_handle;
extern int atexit(void (*function)(void));

static void atExit(void) { __asm__ volatile("" : : : "memory"); }

__attribute__((visibility("default"))) void* startFilesFixtureHandle(void) {
  atexit(atExit);
  return &__dso_handle;
}
