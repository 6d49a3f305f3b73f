// SPDX-License-Identifier: Apache-2.0
/* What the stand-in crtbegin_so.o must do in a library linked with it:
 * register an unload hook that calls __cxa_finalize with the library's own
 * __dso_handle, as bionic's does, so that the library's atexit handlers run
 * when it is unloaded. This program loads such a library (the Android
 * x86_64 fixture, beside the libc.so double on LD_LIBRARY_PATH), asks it
 * for &__dso_handle, unloads it and checks the one call that reached this
 * __cxa_finalize, which stands in for the C library's (exported:
 * -rdynamic).
 *
 * Usage: start_files_test LIBRARY */
#include <dlfcn.h>
#include <stdio.h>

#define MOST_CALLS 4
static void* finalized[MOST_CALLS];
static int finalizedCount;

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
  void* handle = handleOf();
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
  printf("ok: unloading called __cxa_finalize(&__dso_handle) once (%p)\n", handle);
  return 0;
}
