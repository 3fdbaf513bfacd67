// Logging and the message box: the engine's voice on standard output.
#pragma once

#include <cstdarg>

namespace engine {

// Longest message CCLog prints; longer ones are cut.
constexpr int kMaxLogLength = 16 * 1024 - 1;

// Writes "Engine: ", the printf-formatted message (cut at kMaxLogLength
// characters) and a line end to standard output. Safe from any thread; lines
// of different threads may interleave.
void CCLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void CCLogv(const char* format, va_list args);

// The platform's own log line (the iOS layer's log function), to standard
// error, unprefixed.
void CCPlatformLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The platform alert with one "OK" button; returns at once, from any thread.
// It logs "message box: <title>: <message>" and hands the alert to the
// presenter (the scene's alert overlay, drawn over the running scene when a
// window shows it; never a blocking dialog in the frame loop). A null title
// or message shows empty.
void CCMessageBox(const char* message, const char* title);
// The same alert with its one button labelled button (null: "OK").
void CCMessageBox(const char* message, const char* title, const char* button);

// Who shows alerts beyond the log line; called on the caller's thread with
// the texts (never null), which it copies. Null: the log line alone.
using MessageBoxPresenter = void (*)(const char* message, const char* title, const char* button);
void setMessageBoxPresenter(MessageBoxPresenter presenter);

} // namespace engine
