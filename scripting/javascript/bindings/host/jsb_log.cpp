// js_log: the last message kept for tests and diagnostics, each one also on
// standard error, since a script that fails silently is a failure reported
// as success.
#include "jsb_log.h"

#include "ScriptHostRegistration.h"
#include "support/Settings.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

constexpr size_t kLogLimit = 16384;

std::string s_lastLog;
unsigned long s_logCount = 0;

const engine::FlagSetting kLogToStderr("script.log_to_stderr", true);

bool logToStderr() { return kLogToStderr.value(); }

} // namespace

void declareScriptLogSettings() { engine::declareSettings({&kLogToStderr}); }

void js_log(const char* format, ...) {
    char buffer[kLogLimit + 1];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    s_lastLog = buffer;
    ++s_logCount;
    if (logToStderr()) {
        size_t n = s_lastLog.size();
        fprintf(stderr, "%s%s", buffer, n > 0 && buffer[n - 1] == '\n' ? "" : "\n");
        fflush(stderr);
    }
}

const char* js_log_last() { return s_lastLog.c_str(); }

unsigned long js_log_count() { return s_logCount; }

void jsb_internal::clearLastLog() { s_lastLog.clear(); }
