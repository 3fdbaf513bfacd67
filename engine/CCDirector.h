// CCDirector: the singleton that runs the game. It owns the scheduler, the
// action manager and the input dispatchers, keeps the scene stack and the
// running scene, and once per display-link tick its concrete form
// CCDisplayLinkDirector draws one frame and empties the frame's autorelease
// pool. The frame's clock can be replaced, so tests drive it in fixed steps.
#pragma once

#include "CCConfiguration.h"
#include "ccTypeInfo.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include "platform/CCTime.h"

#include <functional>
#include <string>

namespace engine {

class CCAccelerometer;
class CCActionManager;
class CCArray;
class CCEGLViewProtocol;
class CCKeypadDispatcher;
class CCLabelAtlas;
class CCNode;
class CCScene;
class CCScheduler;
class CCTouchDispatcher;

enum ccDirectorProjection {
    kCCDirectorProjection2D,
    kCCDirectorProjection3D,
    kCCDirectorProjectionCustom,
    kCCDirectorProjectionDefault = kCCDirectorProjection3D,
};

// Supplies the custom projection.
class CCDirectorDelegate {
public:
    virtual void applyProjection() = 0;
    virtual ~CCDirectorDelegate() = default;
};

class CCDirector : public CCObject, public TypeInfo {
public:
    // Reads the time of the frame; replaced by tests for a fixed-step clock.
    using TimeSource = std::function<void(cc_timeval*)>;

    CCDirector();
    ~CCDirector() override;

    // Made (and initialised) on first use; a fresh one after a purge.
    static CCDirector* sharedDirector();

    virtual bool init();
    uint32_t getClassTypeInfo() override;

    // --- Frame control ------------------------------------------------------

    virtual void setAnimationInterval(double interval) = 0;
    virtual void stopAnimation() = 0;
    virtual void startAnimation() = 0;
    virtual void mainLoop() = 0;

    // One frame: delta time, tick, scene switch, visit, then the frame count.
    void drawScene();
    // Keeps drawing at 4 frames a second without ticking the scheduler.
    void pause();
    // Back to the old interval; the next delta time is 0.
    void resume();
    bool isPaused() const { return m_bPaused; }
    double getAnimationInterval() const { return m_dAnimationInterval; }
    virtual float getDeltaTime() const { return m_fDeltaTime; }
    unsigned int getTotalFrames() const { return m_uTotalFrames; }
    float getSecondsPerFrame() const { return m_fSecondsPerFrame; }
    void setNextDeltaTimeZero(bool nextDeltaTimeZero) { m_bNextDeltaTimeZero = nextDeltaTimeZero; }
    bool isNextDeltaTimeZero() const { return m_bNextDeltaTimeZero; }
    void setDisplayStats(bool displayStats) { m_bDisplayStats = displayStats; }
    bool isDisplayStats() const { return m_bDisplayStats; }
    // The statistics labels (null until a view is set): frames per second,
    // seconds per frame and draw calls.
    CCLabelAtlas* getFPSLabel() const { return m_pFPSLabel; }
    CCLabelAtlas* getSPFLabel() const { return m_pSPFLabel; }
    CCLabelAtlas* getDrawsLabel() const { return m_pDrawsLabel; }

    // A null source restores the platform clock.
    void setTimeSource(TimeSource source);

    // --- Scenes ---------------------------------------------------------------

    CCScene* getRunningScene() const { return m_pRunningScene; }
    CCScene* getNextScene() const { return m_pNextScene; }
    bool isSendCleanupToScene() const { return m_bSendCleanupToScene; }
    void runWithScene(CCScene* scene);
    void pushScene(CCScene* scene);
    void popScene();
    void popToRootScene();
    void popToSceneStackLevel(int level);
    void replaceScene(CCScene* scene);
    CCArray* getSceneStack() const { return m_pobScenesStack; }
    // The next main-loop pass purges the director instead of drawing.
    void end();

    CCNode* getNotificationNode() const { return m_pNotificationNode; }
    void setNotificationNode(CCNode* node);
    CCDirectorDelegate* getDelegate() const { return m_pProjectionDelegate; }
    void setDelegate(CCDirectorDelegate* delegate) { m_pProjectionDelegate = delegate; }

    // --- View and coordinates --------------------------------------------------

    CCEGLViewProtocol* getOpenGLView() const { return m_pobOpenGLView; }
    // Precondition: not null. Takes the view's design size as the win size.
    void setOpenGLView(CCEGLViewProtocol* view);
    ccDirectorProjection getProjection() const { return m_eProjection; }
    // Sets the viewport, then the projection and model-view matrices: 2D is
    // an orthographic box of the win size (depth -1024..1024), 3D a 60-degree
    // perspective from zeye over the centre, custom the delegate's. Unknown
    // values log and are stored all the same.
    void setProjection(ccDirectorProjection projection);
    // Precondition: a view. Alpha blending on, depth test off, the current
    // projection, clear colour opaque black.
    void setGLDefaultValues();
    // The view's design size changed (the view tells it through the stage):
    // the win size follows, and the GL defaults while the director has a view.
    void designSizeChanged(const CCSize& designSize);
    // Blend (GL_ONE, GL_ONE_MINUS_SRC_ALPHA) when on, (GL_ONE, GL_ZERO) when off.
    void setAlphaBlending(bool on);
    void setDepthTest(bool on);
    // The view's viewport in points becomes (0, 0, win size).
    void setViewport();
    // With a view: win size := size x content scale, then the projection again.
    void reshapeProjection(const CCSize& newWindowSize);
    float getZEye() const;
    CCSize getWinSize() const { return m_obWinSizeInPoints; }
    CCSize getWinSizeInPixels() const;
    CCSize getVisibleSize() const;
    CCPoint getVisibleOrigin() const;
    // UI coordinates (origin top-left) to GL (origin bottom-left) and back,
    // through the inverse of projection x model-view and the design size.
    // Both require a view.
    CCPoint convertToGL(const CCPoint& uiPoint) const;
    CCPoint convertToUI(const CCPoint& glPoint) const;
    float getContentScaleFactor() const { return m_fContentScaleFactor; }
    void setContentScaleFactor(float scaleFactor);

    // The texture defaults read by setDefaultValues, for the texture classes
    // to apply: the pixel-format number for PNG files (-1: leave unchanged)
    // and whether PVR v2 images have premultiplied alpha.
    int getDefaultPNGPixelFormat() const { return m_nDefaultPNGPixelFormat; }
    bool getPVRImagesHavePremultipliedAlpha() const { return m_bPVRImagesHavePremultipliedAlpha; }

    // --- Owned objects --------------------------------------------------------------

    virtual CCScheduler* getScheduler() const { return m_pScheduler; }
    virtual void setScheduler(CCScheduler* scheduler);
    virtual CCActionManager* getActionManager() const { return m_pActionManager; }
    virtual void setActionManager(CCActionManager* actionManager);
    virtual CCTouchDispatcher* getTouchDispatcher() const { return m_pTouchDispatcher; }
    virtual void setTouchDispatcher(CCTouchDispatcher* touchDispatcher);
    virtual CCKeypadDispatcher* getKeypadDispatcher() const { return m_pKeypadDispatcher; }
    virtual void setKeypadDispatcher(CCKeypadDispatcher* keypadDispatcher);
    virtual CCAccelerometer* getAccelerometer() const { return m_pAccelerometer; }
    // The director owns its accelerometer: the old one is deleted.
    virtual void setAccelerometer(CCAccelerometer* accelerometer);

    // --- Caches ------------------------------------------------------------------------

    // What a memory warning does: every cache registered for it lets go of
    // what it can rebuild, in the order registered. The director's own three
    // come first: the bitmap-font configurations, the unused textures (while
    // a view is set) and the file utilities' cached paths. Each step logs
    // its name ("purging cached data: <name>").
    void purgeCachedData();
    // Registers a cache for purgeCachedData under a name (main thread). A
    // name registered again keeps its place and takes the new function.
    static void addCachedDataPurge(const std::string& name, std::function<void()> purge);
    // Takes the registration of that name away, if there is one.
    static void removeCachedDataPurge(const std::string& name);
    // Test hook: told the name of each step of the director's purge and of
    // purgeCachedData just before the step runs; an empty function stops it.
    static void setPurgeStepObserver(std::function<void(const char*)> observer);
    // Reads the configuration into the director's defaults (frame rate,
    // statistics, projection, pixel formats).
    void setDefaultValues();

protected:
    void purgeDirector();
    // Switches to the next scene. A transition still running when another
    // change comes is cut short first (endRunningTransition), and a
    // transition coming in changes from the scene that runs, not from the
    // one that ran when it was made.
    void setNextScene();
    // Ends the running transition, if one runs, where it stands: it exits
    // as at its hand-over (its outgoing scene exits, its incoming scene is
    // told the transition finished) and its incoming scene takes its place
    // on the stack and as the running scene.
    void endRunningTransition();
    // A transition made without initWithDuration has no scenes to change
    // between: refused (a script error inside a call from script, else one
    // log line), so the scene stack stays as it was.
    static bool canRun(CCScene* scene);
    void calculateDeltaTime();
    void readTime(cc_timeval* now);
    // Counts the frame; every half second shows the frame rate, seconds per
    // frame and draw calls in the three labels, then draws them.
    void showStats();
    // (Re)makes the statistics labels from the built-in glyph image.
    void createStatsLabel();

    CCScheduler* m_pScheduler;
    CCActionManager* m_pActionManager;
    CCTouchDispatcher* m_pTouchDispatcher;
    CCKeypadDispatcher* m_pKeypadDispatcher;
    CCAccelerometer* m_pAccelerometer = nullptr;
    float m_fDeltaTime;
    bool m_bPurgeDirecotorInNextLoop;
    CCEGLViewProtocol* m_pobOpenGLView;
    double m_dAnimationInterval;
    double m_dOldAnimationInterval;
    bool m_bDisplayStats;
    float m_fAccumDt;
    float m_fFrameRate;
    bool m_bPaused;
    unsigned int m_uTotalFrames;
    unsigned int m_uFrames;
    float m_fSecondsPerFrame;
    CCScene* m_pRunningScene;
    CCScene* m_pNextScene;
    bool m_bSendCleanupToScene;
    CCArray* m_pobScenesStack;
    cc_timeval* m_pLastUpdate;
    bool m_bNextDeltaTimeZero;
    ccDirectorProjection m_eProjection;
    CCSize m_obWinSizeInPoints;
    float m_fContentScaleFactor;
    CCNode* m_pNotificationNode;
    CCDirectorDelegate* m_pProjectionDelegate;
    int m_nDefaultPNGPixelFormat;
    bool m_bPVRImagesHavePremultipliedAlpha;
    TimeSource m_timeSource;
    CCLabelAtlas* m_pFPSLabel = nullptr;
    CCLabelAtlas* m_pSPFLabel = nullptr;
    CCLabelAtlas* m_pDrawsLabel = nullptr;
};

// The director driven by the display link: mainLoop draws one frame per tick
// unless the animation is stopped.
class CCDisplayLinkDirector : public CCDirector {
public:
    CCDisplayLinkDirector() : m_bInvalid(false) {}

    void mainLoop() override;
    void setAnimationInterval(double value) override;
    void startAnimation() override;
    void stopAnimation() override;
    bool isAnimationStopped() const { return m_bInvalid; }

protected:
    bool m_bInvalid;
};

} // namespace engine
