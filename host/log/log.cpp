// SPDX-License-Identifier: Apache-2.0
// Host liblog: each line goes to standard error as "P/tag: message", the
// way logcat's brief format shows it.
#include <android/log.h>
#include <stdarg.h>
#include <stdio.h>

static char priorityLetter(int prio) {
  static const char kLetters[] = "??VDIWEFS";
  return (prio >= 0 && prio <= ANDROID_LOG_SILENT) ? kLetters[prio] : '?';
}

extern "C" __attribute__((visibility("default"))) int __android_log_print(int prio, const char* tag,
                                                                          const char* fmt, ...) {
  char message[1024];
  va_list args;
  va_start(args, fmt);
  vsnprintf(message, sizeof message, fmt, args);
  va_end(args);
  return fprintf(stderr, "%c/%s: %s\n", priorityLetter(prio), tag ? tag : "", message);
}
