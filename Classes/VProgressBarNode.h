// VProgressBarNode: the download's progress bar on the update scene. The
// bar's left edge stays at x = -181 and it grows to the right by its
// horizontal scale (the fraction times the width); a light and a running
// figure stand 4 points left of its right end; a nine-slice frame is drawn
// over the bar, centred, and under the light. The light fades out and in
// and the figure runs for ever from construction. A missing image or
// sprite-frame file leaves that part out.
#pragma once

#include "base_nodes/CCNode.h"

namespace engine {
class CCSprite;
namespace extension {
class CCScale9Sprite;
}
} // namespace engine

class VProgressBarNode : public engine::CCNode {
    // Made only with its content: the bare node init stays out of reach.
    using engine::CCNode::init;

public:
    static VProgressBarNode* create(int width, float fraction);
    bool init(int width, float fraction);
    // Shows the fraction (clamped to 0..1); the initial fraction stays.
    void progress(float fraction);

    // The parts, for the scene and the tests (null when their image is
    // missing).
    engine::CCSprite* bar() const { return m_pBar; }
    engine::extension::CCScale9Sprite* frame() const { return m_pFrame; }
    engine::CCSprite* light() const { return m_pLight; }
    engine::CCSprite* runner() const { return m_pRunner; }

private:
    int m_nWidth = 0;
    float m_fInitialFraction = 0;
    engine::CCSprite* m_pBar = nullptr;
    engine::extension::CCScale9Sprite* m_pFrame = nullptr;
    engine::CCSprite* m_pLight = nullptr;
    engine::CCSprite* m_pRunner = nullptr;
};
