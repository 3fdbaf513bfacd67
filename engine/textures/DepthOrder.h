// Front-to-back drawing of opaque batches with the depth test, so that the
// fragments a later quad hides are not textured at all. A batch that may use
// it draws its quads in reverse order at one depth, below every batch drawn
// before it in the frame: a fragment survives only where nothing later in
// painter's order covers it, which gives the pixels the blended order gives
// when every fragment is opaque.
//
// It applies only where that holds for certain: within a frame the director
// has begun (colour and depth just cleared), into the framebuffer that was
// bound then, with the depth test off and depth writes on (the game has not
// taken the depth buffer for itself), while distinct depths remain. Render
// textures, grid grabbers and transition snapshots bind framebuffers of their
// own, so they draw in the plain order. Main thread only.
#pragma once

namespace engine {

class DepthOrder {
public:
    // The director, right after clearing the frame: the bound framebuffer is
    // the frame's target; its depth bits decide how many batches can take
    // a depth of their own.
    static void beginFrame();
    // After the frame's last draw: nothing takes the path until the next.
    static void endFrame();

    // Sets up the depth test for one opaque batch and returns true, or
    // returns false (state untouched) where the path does not apply.
    static bool beginBatch();
    // Puts back the depth state beginBatch found.
    static void endBatch();

    // Off: every batch draws in the plain order (the pixels must not change).
    static void setEnabled(bool enabled);
    static bool isEnabled();
    // Batches drawn front to back since the last beginFrame.
    static unsigned int batchesDrawn();
};

} // namespace engine
