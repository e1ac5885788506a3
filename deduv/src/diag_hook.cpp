/*
 * Formats printf-style messages into a stack buffer, cut at 1023 characters, and passes them to
 * the installed sink; with none set, nothing is formatted.
 */
#include "deduv/diag_hook.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace deduv {
namespace {
std::atomic<DiagSink> gSink{nullptr};
}

void setDiagSink(DiagSink sink) { gSink.store(sink, std::memory_order_release); }

void diagf(const char* fmt, ...) {
  DiagSink sink = gSink.load(std::memory_order_acquire);
  if (!sink) return;
  char line[1024];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(line, sizeof line, fmt, args);
  va_end(args);
  sink(line);
}

}  // namespace deduv
