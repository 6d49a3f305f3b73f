// SPDX-License-Identifier: Apache-2.0
/* What the stand-in crtbegin_so.o must do in a library linked with it:
 * give it an atexit that registers with the library's own __dso_handle,
 * and an unload hook that calls __cxa_finalize with that handle, as
 * bionic's does, so that the library's atexit handlers run when it is
 * unloaded (a handler registered with no handle would run at exit, after
 * the library is gone). This program loads such a library (the Android
 * x86_64 fixture, beside the libc.so double on LD_LIBRARY_PATH), has it
 * register a handler and give &__dso_handle, unloads it and checks the one
 * call that reached this __cxa_atexit and this __cxa_finalize, which stand
 * in for the C library's (exported: -rdynamic).
 *
 * Usage: start_files_test LIBRARY */
#include <dlfcn.h>
#include <stdio.h>

#define MOST_CALLS 4
static void* finalized[MOST_CALLS];
static int finalizedCount;

static void* registeredWith[MOST_CALLS];
static int registeredCount;

int __cxa_atexit(void (*function)(void*), void* argument, void* dso) {
  (void)function;
  (void)argument;
  if (registeredCount < MOST_CALLS) registeredWith[registeredCount] = dso;
  ++registeredCount;
  return 0;
}

void __cxa_finalize(void* dso) {
  if (finalizedCount < MOST_CALLS) finalized[finalizedCount] = dso;
  ++finalizedCount;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: start_files_test LIBRARY\n");
    return 2;
  }
  /* The library's own dependency, loaded first and kept, so that the one
   * unload is the library's (the double's own start files call
   * __cxa_finalize too). */
  if (dlopen("libc.so", RTLD_NOW | RTLD_GLOBAL) == NULL) {
    fprintf(stderr, "FAIL: dlopen of the libc.so double: %s\n", dlerror());
    return 1;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) {
    fprintf(stderr, "FAIL: dlopen: %s\n", dlerror());
    return 1;
  }
  void* (*handleOf)(void) = (void* (*)(void))dlsym(library, "startFilesFixtureHandle");
  if (handleOf == NULL) {
    fprintf(stderr, "FAIL: no startFilesFixtureHandle in %s\n", argv[1]);
    return 1;
  }
  registeredCount = 0;
  void* handle = handleOf();
  if (registeredCount != 1) {
    fprintf(stderr, "FAIL: atexit called __cxa_atexit %d times, not once\n", registeredCount);
    return 1;
  }
  if (registeredWith[0] != handle) {
    fprintf(stderr, "FAIL: atexit registered with handle %p, not with &__dso_handle (%p)\n",
            registeredWith[0], handle);
    return 1;
  }
  finalizedCount = 0;
  if (dlclose(library) != 0) {
    fprintf(stderr, "FAIL: dlclose: %s\n", dlerror());
    return 1;
  }
  if (finalizedCount != 1) {
    fprintf(stderr, "FAIL: unloading called __cxa_finalize %d times, not once\n", finalizedCount);
    return 1;
  }
  if (finalized[0] != handle) {
    fprintf(stderr, "FAIL: unloading called __cxa_finalize(%p), not with &__dso_handle (%p)\n", finalized[0],
            handle);
    return 1;
  }
  printf("ok: atexit registered with &__dso_handle, and unloading passed it to __cxa_finalize (%p)\n",
         handle);
  return 0;
}
