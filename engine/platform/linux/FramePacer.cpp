/*
 * Ends each frame by submitting it with an EGL fence and then waiting for the fence of the frame
 * before, so the main thread runs at most one frame ahead of the drawing. The first endFrame()
 * probes the current display for fence support and remembers the answer; without support each
 * frame is just flushed. release() waits for the last fence and resets the state, so it must run
 * while the display is still usable, and a later endFrame() probes again.
 */
#include "platform/linux/FramePacer.h"

#include <cstring>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include "platform/CCGL.h"

namespace engine {

namespace {

PFNEGLCREATESYNCKHRPROC s_createSync = nullptr;
PFNEGLCLIENTWAITSYNCKHRPROC s_waitSync = nullptr;
PFNEGLDESTROYSYNCKHRPROC s_destroySync = nullptr;

bool hasExtension(EGLDisplay display, const char* name) {
    const char* list = eglQueryString(display, EGL_EXTENSIONS);
    if (list == nullptr) {
        return false;
    }
    size_t length = std::strlen(name);
    // A bare strstr() would also match a longer extension name that contains this one, so a hit
    // counts only when a space or an end of the list stands on both sides.
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + length, name)) {
        bool starts = at == list || at[-1] == ' ';
        bool ends = at[length] == '\0' || at[length] == ' ';
        if (starts && ends) {
            return true;
        }
    }
    return false;
}

} // namespace

FramePacer::~FramePacer() { release(); }

void FramePacer::probe() {
    EGLDisplay display = eglGetCurrentDisplay();
    // Set before the checks, so that a failed probe is remembered and not repeated every frame.
    m_eFences = kNoFences;
    if (display == EGL_NO_DISPLAY || !hasExtension(display, "EGL_KHR_fence_sync")) {
        return;
    }
    s_createSync = reinterpret_cast<PFNEGLCREATESYNCKHRPROC>(eglGetProcAddress("eglCreateSyncKHR"));
    s_waitSync = reinterpret_cast<PFNEGLCLIENTWAITSYNCKHRPROC>(eglGetProcAddress("eglClientWaitSyncKHR"));
    s_destroySync = reinterpret_cast<PFNEGLDESTROYSYNCKHRPROC>(eglGetProcAddress("eglDestroySyncKHR"));
    if (s_createSync && s_waitSync && s_destroySync) {
        m_pDisplay = display;
        m_eFences = kFences;
    }
}

void FramePacer::endFrame() {
    if (m_eFences == kUnknown) {
        probe();
    }
    EGLSyncKHR fence = m_eFences == kFences ? s_createSync(m_pDisplay, EGL_SYNC_FENCE_KHR, nullptr) : EGL_NO_SYNC_KHR;
    // This also catches a fence that could not be created for one frame; m_pPending then keeps its
    // older fence, which a later frame or release() waits for.
    if (fence == EGL_NO_SYNC_KHR) {
        // Without a fence a flush still submits the frame; the software
        // rasteriser then holds the next frame's first command until this
        // one is drawn, so building and drawing do not overlap.
        glFlush();
        return;
    }
    // Waiting no time with the flush bit submits the frame without blocking.
    s_waitSync(m_pDisplay, fence, EGL_SYNC_FLUSH_COMMANDS_BIT_KHR, 0);
    // The new frame is already submitted at this point, so the GL has work queued while this
    // thread waits. The first frame has no predecessor and returns at once.
    if (m_pPending != nullptr) {
        s_waitSync(m_pDisplay, m_pPending, 0, EGL_FOREVER_KHR);
        s_destroySync(m_pDisplay, m_pPending);
    }
    m_pPending = fence;
}

void FramePacer::release() {
    if (m_pPending != nullptr) {
        s_waitSync(m_pDisplay, m_pPending, 0, EGL_FOREVER_KHR);
        s_destroySync(m_pDisplay, m_pPending);
        m_pPending = nullptr;
    }
    m_pDisplay = nullptr;
    m_eFences = kUnknown;
}

} // namespace engine
