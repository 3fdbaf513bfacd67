// The script host's diagnostic sink, below everything else of the host so the
// conversions, the pairing and the host itself can all report through it.
#pragma once

// Formats printf-style (at most 16,384 characters), keeps the last message
// and writes it to standard error unless the setting "script.log_to_stderr"
// is false.
void js_log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The last message js_log formatted ("" before the first and after a clear).
const char* js_log_last();
// How many messages js_log has formatted since the process started.
unsigned long js_log_count();

namespace jsb_internal {
// Forgets the last message (the host's clean-up).
void clearLastLog();
} // namespace jsb_internal
