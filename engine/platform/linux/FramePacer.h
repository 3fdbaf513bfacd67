// Ends off-screen frames: each frame is submitted to the GL when it is done,
// and at most one submitted frame is still being drawn while the next one is
// built.
//
// CCEGLView::swapBuffers ends a headless frame here: an EGL fence submits it,
// and the call waits for the previous frame's fence. Without an end, the
// software rasteriser queued frames without limit (a benchmark measured only
// the main thread, and most frames were never drawn before the process
// ended). A plain glFlush submits too, but the rasteriser then holds the next
// frame's first command (the clear) until the flushed frame is drawn, so its
// threads idle while the next frame's triangles are binned: about 20% slower
// at 10000 sprites of 32x32.
#pragma once

namespace engine {

class FramePacer {
public:
    FramePacer() = default;
    ~FramePacer();
    FramePacer(const FramePacer&) = delete;
    FramePacer& operator=(const FramePacer&) = delete;

    // Called with the frame's context current, after its last command.
    void endFrame();
    // Waits for every submitted frame and forgets the display; called before
    // the context goes.
    void release();
    // Whether frames are paced by fences (else each frame is only flushed).
    bool usesFences() const { return m_eFences == kFences; }

private:
    enum Fences { kUnknown, kFences, kNoFences };
    void probe();

    Fences m_eFences = kUnknown;
    void* m_pDisplay = nullptr;
    void* m_pPending = nullptr; // the previous frame's fence
};

} // namespace engine
