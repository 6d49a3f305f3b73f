// SPDX-License-Identifier: Apache-2.0
// The log half of the recording platform: liblog.so's __android_log_print,
// keeping the first lines in fixed slots. Each line claims its slot with
// one atomic add, so threads that log at once write different slots.
#include <android/log.h>
#include <stdarg.h>

#include "number_text.h"
#include "recording_platform.h"

namespace {

RecordedLine recorded[kRecordedLinesKept];
size_t loggedCount = 0;

#if defined(__ARM_ARCH) && __ARM_ARCH < 6
// ARMv5TE has no atomic instructions (the compiler would call a helper
// that nothing here links); its programs log from one thread.
size_t claimLine() { return loggedCount++; }
size_t takeCount() {
  const size_t count = loggedCount;
  loggedCount = 0;
  return count;
}
#else
size_t claimLine() { return __atomic_fetch_add(&loggedCount, 1, __ATOMIC_ACQ_REL); }
size_t takeCount() { return __atomic_exchange_n(&loggedCount, 0, __ATOMIC_ACQ_REL); }
#endif

// printf's %d, %i, %u, %x, %s and %% into `message`, cut to its size.
void formatMessage(char* message, size_t size, const char* format, va_list args) {
  size_t length = 0;
  auto put = [&](const char* text) {
    for (; *text != '\0' && length + 1 < size; ++text) message[length++] = *text;
  };
  char number[kNumberText];
  for (const char* at = format; *at != '\0'; ++at) {
    if (*at != '%') {
      const char one[2] = {*at, '\0'};
      put(one);
      continue;
    }
    switch (*++at) {
      case 'd':
      case 'i':
        put(signedText(number, va_arg(args, int)));
        break;
      case 'u':
        put(decimalText(number, va_arg(args, unsigned)));
        break;
      case 'x':
        put(hexText(number, va_arg(args, unsigned), 1) + 2);
        break;
      case 's':
        put(va_arg(args, const char*));
        break;
      case '%':
        put("%");
        break;
      default:
        put("<?>");
        if (*at == '\0') --at;
        break;
    }
  }
  message[length] = '\0';
}

}  // namespace

extern "C" size_t kestruneTakeRecordedLines(RecordedLine* lines, size_t room) {
  const size_t count = takeCount();
  for (size_t i = 0; i < count && i < room && i < kRecordedLinesKept; ++i) lines[i] = recorded[i];
  return count;
}

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
  char message[sizeof recorded[0].message];
  va_list args;
  va_start(args, fmt);
  formatMessage(message, sizeof message, fmt, args);
  va_end(args);
  const size_t slot = claimLine();
  if (slot < kRecordedLinesKept) {
    recorded[slot].priority = prio;
    copyText(recorded[slot].tag, sizeof recorded[slot].tag, tag != nullptr ? tag : "");
    copyText(recorded[slot].message, sizeof recorded[slot].message, message);
  }
  return static_cast<int>(textLength(message));
}
