// The update scene's progress bar.
#include "VProgressBarNode.h"

#include "GUI/CCControlExtension/CCScale9Sprite.h"
#include "actions/CCActionInterval.h"
#include "actions/CCAnimate.h"
#include "cocoa/CCArray.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCAnimation.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "sprite_nodes/CCSpriteFrameCache.h"
#include "support/Create.h"

#include <algorithm>
#include <cstdio>

using namespace engine;

namespace {
// The bar's left edge, and the light's and figure's offset from its end.
constexpr float kBarLeft = -181;
// This is added to the bar's length, not to its end: with a width of 364 and a fraction of 0.5 the
// length is 182, the bar ends at -181 + 182 = 1 and the markers stand at 182 - 185 = -3.
constexpr float kMarkerOffset = -185;
constexpr int kRunnerFrames = 13;
} // namespace

VProgressBarNode* VProgressBarNode::create(int width, float fraction) {
    return createInitialised<VProgressBarNode>([&](VProgressBarNode* n) { return n->init(width, fraction); });
}

bool VProgressBarNode::init(int width, float fraction) {
    if (!CCNode::init()) {
        return false;
    }
    m_nWidth = width;
    m_fInitialFraction = std::clamp(fraction, 0.0f, 1.0f);

    m_pBar = CCSprite::create("update_ui/ui_loading_frame_bar.png");
    if (m_pBar) {
        m_pBar->setAnchorPoint(CCPoint(0, 0.5f));
        m_pBar->setPosition(CCPoint(kBarLeft, 0));
        addChild(m_pBar);
    }

    // Without its image the nine-slice sprite is empty: left out like the rest.
    m_pFrame = extension::CCScale9Sprite::create("update_ui/ui_loading_frame.png");
    if (m_pFrame && m_pFrame->getContentSize().equals(CCSizeZero)) {
        m_pFrame = nullptr;
    }
    if (m_pFrame) {
        m_pFrame->setAnchorPoint(CCPoint(0.5f, 0.5f));
        m_pFrame->setPosition(CCPoint(0, 0));
        addChild(m_pFrame);
    }

    m_pLight = CCSprite::create("update_ui/ui_loading_frame_light.png");
    if (m_pLight) {
        m_pLight->setAnchorPoint(CCPoint(0, 0.5f));
        m_pLight->setPosition(CCPoint(kBarLeft, 0));
        m_pLight->runAction(
            CCRepeatForever::create(CCSequence::create(CCFadeOut::create(1), CCFadeIn::create(1), nullptr)));
        addChild(m_pLight);
    }

    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    frames->addSpriteFramesWithFile("res/swf_effect/loading_tv.plist");
    CCArray* animationFrames = CCArray::createWithCapacity(kRunnerFrames);
    for (int i = 0; i < kRunnerFrames; ++i) {
        char name[32];
        // The names run from loading_tv/0000 to loading_tv/0012. A frame missing from the cache is
        // skipped, so the animation gets shorter instead of failing.
        std::snprintf(name, sizeof name, "loading_tv/%04d", i);
        if (CCSpriteFrame* frame = frames->spriteFrameByName(name)) {
            animationFrames->addObject(frame);
        }
    }
    if (CCSpriteFrame* first = frames->spriteFrameByName("loading_tv/0000")) {
        m_pRunner = CCSprite::createWithSpriteFrame(first);
        // At 0.1 s a frame, all 13 frames make a loop of 1.3 s.
        m_pRunner->runAction(
            CCRepeatForever::create(CCAnimate::create(CCAnimation::createWithSpriteFrames(animationFrames, 0.1f))));
        m_pRunner->setAnchorPoint(CCPoint(0.8f, 0));
        m_pRunner->setPosition(CCPoint(kBarLeft, 0));
        addChild(m_pRunner);
    } else {
        CCLog("progress bar: no frame loading_tv/0000; the running figure is left out");
    }

    // This must come after the parts are made: it gives the bar its first length and moves the
    // light and the figure from the left edge to their places.
    progress(m_fInitialFraction);
    return true;
}

void VProgressBarNode::progress(float fraction) {
    const float f = std::clamp(fraction, 0.0f, 1.0f);
    const float end = f * static_cast<float>(m_nWidth);
    if (m_pBar) {
        // The length is used directly as the scale, so it equals points only for an image one
        // point wide. The anchor at x = 0 keeps the left edge still while the scale changes.
        m_pBar->setScaleX(end);
    }
    if (m_pLight) {
        // Only x changes here; the height set in init stays. At fraction 0 the markers stand at
        // -185, just left of the bar's own edge.
        m_pLight->setPositionX(end + kMarkerOffset);
    }
    if (m_pRunner) {
        m_pRunner->setPositionX(end + kMarkerOffset);
    }
}
