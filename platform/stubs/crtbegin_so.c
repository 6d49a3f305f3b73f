// SPDX-License-Identifier: Apache-2.0
/* Link-time stand-in of the NDK's crtbegin_so.o, which the compiler driver
 * puts first in every shared library it links unless told -nostartfiles.
 * It does what bionic's does: it defines the library's __dso_handle, gives
 * the library an atexit that registers with that handle, and registers an
 * unload hook in .fini_array that runs those handlers when the library is
 * unloaded: __cxa_finalize(&__dso_handle), an import of the C library. */
extern void __cxa_finalize(void* dso);
extern int __cxa_atexit(void (*function)(void*), void* argument, void* dso);

__attribute__((visibility("hidden"), aligned(sizeof(void*)))) void* __dso_handle = &__dso_handle;

__attribute__((destructor)) static void __on_dlclose(void) { __cxa_finalize(&__dso_handle); }

__attribute__((visibility("hidden"))) int atexit(void (*function)(void)) {
  return __cxa_atexit((void (*)(void*))function, (void*)0, &__dso_handle);
}
