// SPDX-License-Identifier: Apache-2.0
// The log half of the platform double: liblog.so's __android_log_print,
// recording every line.
#include <android/log.h>
#include <stdarg.h>
#include <stdio.h>

#include <mutex>

#include "platform_double.h"

namespace {

std::mutex logMutex;
std::vector<LogLine> logLines;

}  // namespace

std::vector<LogLine> takeLogLines() {
  std::lock_guard<std::mutex> hold(logMutex);
  std::vector<LogLine> taken;
  taken.swap(logLines);
  return taken;
}

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
  char message[1024];
  va_list args;
  va_start(args, fmt);
  const int length = vsnprintf(message, sizeof message, fmt, args);
  va_end(args);
  std::lock_guard<std::mutex> hold(logMutex);
  logLines.push_back(LogLine{prio, tag, message});
  return length;
}
