// CCDirector's statistics display: the frame-rate, seconds-per-frame and
// draw-count labels, made from the built-in digits image when the view is
// set, brought up to date twice a second and drawn above every frame.
#include "CCDirector.h"

#include "ccFPSImages.h"
#include "label_nodes/CCLabelAtlas.h"
#include "platform/CCCommon.h"
#include "platform/CCEGLViewProtocol.h"
#include "platform/CCFileUtils.h"
#include "platform/CCImage.h"
#include "textures/CCTexture2D.h"
#include "textures/CCTextureAtlas.h"
#include "textures/CCTextureCache.h"

#include <cstdio>

namespace engine {

// Frames and time are gathered on each call and turned into a rate once more than half a second
// has built up: 31 frames in 0.517 s give 59.96, shown as 60.0. Until then the labels are drawn
// with their old text. Without the labels the rate is still worked out, so m_fFrameRate stays
// current either way.
void CCDirector::showStats() {
    m_uFrames++;
    m_fAccumDt += m_fDeltaTime;
    if (m_pFPSLabel && m_pSPFLabel && m_pDrawsLabel) {
        if (m_fAccumDt > 0.5f) {
            char text[32];
            std::snprintf(text, sizeof text, "%.3f", static_cast<double>(m_fSecondsPerFrame));
            m_pSPFLabel->setString(text);
            m_fFrameRate = static_cast<float>(m_uFrames) / m_fAccumDt;
            m_uFrames = 0;
            m_fAccumDt = 0;
            std::snprintf(text, sizeof text, "%.1f", static_cast<double>(m_fFrameRate));
            m_pFPSLabel->setString(text);
            // Read before the labels are visited, so the figure covers the draws since the
            // previous call cleared the counter.
            std::snprintf(text, sizeof text, "%4lu", static_cast<unsigned long>(g_uNumberOfDraws));
            m_pDrawsLabel->setString(text);
        }
        m_pDrawsLabel->visit();
        m_pFPSLabel->visit();
        m_pSPFLabel->visit();
    } else if (m_fAccumDt > 0.5f) {
        m_fFrameRate = static_cast<float>(m_uFrames) / m_fAccumDt;
        m_uFrames = 0;
        m_fAccumDt = 0;
    }
    // Cleared after the visits, so whatever the labels' own drawing adds is not carried into the
    // next frame's count.
    g_uNumberOfDraws = 0;
}

// May be called again: old labels and their texture go first, and the new ones are made from
// scratch. If it returns early, the label pointers stay null after that cleanup and showStats only
// keeps the rate.
void CCDirector::createStatsLabel() {
    if (m_pFPSLabel && m_pSPFLabel) {
        CC_SAFE_RELEASE_NULL(m_pFPSLabel);
        CC_SAFE_RELEASE_NULL(m_pSPFLabel);
        CC_SAFE_RELEASE_NULL(m_pDrawsLabel);
        CCTextureCache::sharedTextureCache()->removeTextureForKey("cc_fps_images");
        CCFileUtils::sharedFileUtils()->purgeCachedEntries();
    }
    if (m_pobOpenGLView == nullptr) {
        return; // the labels are sized by the view's design height
    }

    // The default format is shared by later texture creation, so each way out from here on puts
    // the saved one back.
    CCTexture2DPixelFormat savedFormat = CCTexture2D::defaultAlphaPixelFormat();
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA4444);

    unsigned char* data = nullptr;
    unsigned int length = 0;
    getFPSImageData(&data, &length);
    auto* image = new CCImage();
    if (!image->initWithImageData(data, static_cast<int>(length), CCImage::kFmtUnKnown, 0, 0, 8)) {
        CCLog("%s", "Fails: init fps_images");
        CCTexture2D::setDefaultAlphaPixelFormat(savedFormat);
        image->release();
        return;
    }
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addUIImage(image, "cc_fps_images");
    image->release();
    if (texture == nullptr) {
        CCTexture2D::setDefaultAlphaPixelFormat(savedFormat);
        return;
    }

    // A design height of 640 gives a factor of 2, so the labels double in size and the offsets
    // below become 34 and 68.
    float factor = m_pobOpenGLView->getDesignResolutionSize().height / 320.0f;
    auto makeLabel = [&](const char* text) {
        auto* label = new CCLabelAtlas();
        label->setIgnoreContentScaleFactor(true);
        // The character map starts at '.', which is 46 in ASCII, so '0' (48) is the third cell of
        // the image.
        label->initWithString(text, texture, 12, 32, '.');
        label->setScale(factor);
        return label;
    };
    m_pFPSLabel = makeLabel("00.0");
    m_pSPFLabel = makeLabel("0.000");
    m_pDrawsLabel = makeLabel("000");

    CCTexture2D::setDefaultAlphaPixelFormat(savedFormat);

    CCPoint origin = getVisibleOrigin();
    m_pDrawsLabel->setPosition(CCPoint(origin.x, origin.y + 34 * factor));
    m_pSPFLabel->setPosition(CCPoint(origin.x, origin.y + 17 * factor));
    m_pFPSLabel->setPosition(origin);
}

} // namespace engine
