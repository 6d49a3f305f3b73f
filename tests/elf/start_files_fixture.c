// SPDX-License-Identifier: Apache-2.0
/* A library linked as the NDK links one when the build does not say
 * -nostartfiles: crtbegin_so.o then brings __dso_handle and its unload hook.
 * The one export hands the handle's address to start_files_test.c, which
 * checks that unloading the library passes that address to
 * __cxa_finalize. */
extern __attribute__((visibility("hidden"))) void* __dso_handle;

__attribute__((visibility("default"))) void* startFilesFixtureHandle(void) { return &__dso_handle; }
