// CCLog writes its three parts as three writes, as the original did, so a
// reader of the log sees the same line structure.
#include "platform/CCCommon.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace engine {

namespace {

// Log lines are formatted into a stack buffer and go to standard output through write itself, past
// the stdio buffer. The message box logs its texts first, then hands them to whatever presenter
// function is held in one atomic pointer.
void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n <= 0) {
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

std::atomic<MessageBoxPresenter> s_messageBoxPresenter{nullptr};

} // namespace

void CCLogv(const char* format, va_list args) {
    char buffer[kMaxLogLength + 2];
    std::memset(buffer, 0, sizeof(buffer));
    // The size passed counts the terminator, so at most 16383 characters of the message are kept.
    std::vsnprintf(buffer, kMaxLogLength + 1, format, args);
    // Text still waiting in the stdio buffer goes out first; otherwise it would appear after this
    // line, though printed earlier.
    std::fflush(stdout);
    writeAll(STDOUT_FILENO, "Engine: ", 8);
    writeAll(STDOUT_FILENO, buffer, std::strlen(buffer));
    writeAll(STDOUT_FILENO, "\n", 1);
}

void CCLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    CCLogv(format, args);
    va_end(args);
}

void CCPlatformLog(const char* format, ...) {
    char buffer[kMaxLogLength + 2];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, kMaxLogLength + 1, format, args);
    va_end(args);
    std::fprintf(stderr, "%s\n", buffer);
}

void CCMessageBox(const char* message, const char* title) { CCMessageBox(message, title, "OK"); }

void CCMessageBox(const char* message, const char* title, const char* button) {
    message = message ? message : "";
    title = title ? title : "";
    CCLog("message box: %s: %s", title, message);
    // Loaded once into a local, so the pointer tested is the pointer called even when another
    // thread replaces it in between.
    if (MessageBoxPresenter presenter = s_messageBoxPresenter.load()) {
        presenter(message, title, button ? button : "OK");
    }
}

void setMessageBoxPresenter(MessageBoxPresenter presenter) { s_messageBoxPresenter.store(presenter); }

} // namespace engine
