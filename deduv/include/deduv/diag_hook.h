#pragma once
// Where deduv sends its diagnostics lines. The plug-in installs its own log
// here; until then the lines are dropped.

namespace deduv {

using DiagSink = void (*)(const char* line);

// Safe to call from any thread; null removes the sink.
void setDiagSink(DiagSink sink);

// printf-style; long lines are cut to a fixed buffer, no trailing newline added.
void diagf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}  // namespace deduv
