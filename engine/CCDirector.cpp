// CCDirector: its life, the frame loop, the scene stack, the view and the
// projection. The statistics display is in CCDirectorStats.cpp, the purges in
// CCDirectorPurge.cpp.
#include "CCDirector.h"
#include "platform/Stage.h"

#include "CCConfiguration.h"
#include "CCScheduler.h"
#include "DirectorInternal.h"
#include "actions/CCActionManager.h"
#include "cocoa/CCArray.h"
#include "cocoa/CCAutoreleasePool.h"
#include "kazmath/GL/matrix.h"
#include "kazmath/vec3.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "label_nodes/CCLabelAtlas.h"
#include "layers_scenes_transitions_nodes/CCScene.h"
#include "layers_scenes_transitions_nodes/CCTransition.h"
#include "misc_nodes/AlertOverlay.h"
#include "platform/CCCommon.h"
#include "platform/CCEGLViewProtocol.h"
#include "platform/CCGL.h"
#include "platform/linux/CCAccelerometer.h"
#include "platform/linux/CCApplication.h"
#include "script_support/CCScriptSupport.h"
#include "shaders/ccGLStateCache.h"
#include "support/MainPhase.h"
#include "textures/CCTexture2D.h"
#include "textures/DepthOrder.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "touch_dispatcher/ModalOverlay.h"

#include <cstring>
#include <typeinfo>

namespace engine {

namespace {
// Set by sharedDirector() and cleared by the destructor. The concrete type is the display-link
// class, which supplies the main loop and the starting and stopping of the animation.
CCDisplayLinkDirector* s_SharedDirector = nullptr;

// The director as the layers below it see it (platform/Stage.h).
class DirectorStage final : public Stage {
public:
    // These forwarders use the pointer without a null test. That holds because sharedDirector()
    // installs the stage after setting the pointer, and the destructor withdraws the stage before
    // clearing it.
    float contentScaleFactor() const override { return s_SharedDirector->getContentScaleFactor(); }
    CCPoint convertToGL(const CCPoint& point) const override { return s_SharedDirector->convertToGL(point); }
    void designSizeChanged(const CCSize& designSize) override { s_SharedDirector->designSizeChanged(designSize); }
    // The first test keeps a null view from matching a director that has no view yet.
    bool drawsInto(const CCEGLViewProtocol* view) const override {
        return view && s_SharedDirector->getOpenGLView() == view;
    }
    // Nominal time counted in frames, not read from a clock: 120 frames at 1/60 s give 2 s.
    double runningSeconds() const override {
        return s_SharedDirector->getTotalFrames() * s_SharedDirector->getAnimationInterval();
    }
    void setTimeSource(std::function<void(cc_timeval*)> source) override {
        s_SharedDirector->setTimeSource(std::move(source));
    }
    void mainLoop() override { s_SharedDirector->mainLoop(); }
    void drawScene() override { s_SharedDirector->drawScene(); }
    void pause() override { s_SharedDirector->pause(); }
    void resume() override { s_SharedDirector->resume(); }
    void purgeCachedData() override { s_SharedDirector->purgeCachedData(); }
    // setKeypadDispatcher() accepts null; keys are then dropped.
    void keypadKey(KeypadKey key) override {
        if (CCKeypadDispatcher* dispatcher = s_SharedDirector->getKeypadDispatcher()) {
            dispatcher->dispatchKey(key);
        }
    }
};
// Holds no state of its own, so this one static object can serve each director made in turn.
DirectorStage s_stage;

// The pixel-format numbers of the texture classes the PNG setting names.
constexpr int kPixelFormatRGBA8888 = 0;
constexpr int kPixelFormatRGBA4444 = 6;
constexpr int kPixelFormatRGB5A1 = 7;

} // namespace

// Gives null when there is no director, where sharedDirector() would create one.
CCDirector* existingDirector() { return s_SharedDirector; }

// The pointer is set before init() runs, so a call to sharedDirector() from within init() gets
// this same object instead of starting a second one.
CCDirector* CCDirector::sharedDirector() {
    if (!s_SharedDirector) {
        s_SharedDirector = new CCDisplayLinkDirector();
        s_SharedDirector->init();
        Stage::setCurrent(&s_stage);
        // Registered before any alert can show.
        AlertOverlay::shared();
    }
    return s_SharedDirector;
}

// Puts plain values in the fields only; the objects the director owns are made in init().
CCDirector::CCDirector()
    : m_pScheduler(nullptr), m_pActionManager(nullptr), m_pTouchDispatcher(nullptr), m_pKeypadDispatcher(nullptr),
      m_fDeltaTime(0), m_bPurgeDirecotorInNextLoop(false), m_pobOpenGLView(nullptr), m_dAnimationInterval(1.0 / 60),
      m_dOldAnimationInterval(1.0 / 60), m_bDisplayStats(false), m_fAccumDt(0), m_fFrameRate(0), m_bPaused(false),
      m_uTotalFrames(0), m_uFrames(0), m_fSecondsPerFrame(0), m_pRunningScene(nullptr), m_pNextScene(nullptr),
      m_bSendCleanupToScene(false), m_pobScenesStack(nullptr), m_pLastUpdate(nullptr), m_bNextDeltaTimeZero(false),
      m_eProjection(kCCDirectorProjectionDefault), m_fContentScaleFactor(1.0f), m_pNotificationNode(nullptr),
      m_pProjectionDelegate(nullptr), m_nDefaultPNGPixelFormat(kPixelFormatRGBA8888),
      m_bPVRImagesHavePremultipliedAlpha(false) {}

// Builds the owned objects in dependency order. No view exists yet, so nothing here may touch the
// GL; that waits for setOpenGLView().
bool CCDirector::init() {
    setDefaultValues();

    m_pRunningScene = nullptr;
    m_pNextScene = nullptr;
    m_pNotificationNode = nullptr;
    m_pobScenesStack = new CCArray();
    m_pobScenesStack->init();
    m_pProjectionDelegate = nullptr;
    m_fAccumDt = 0.0f;
    m_fFrameRate = 0.0f;
    m_uTotalFrames = m_uFrames = 0;
    // A zero time is only a placeholder: startAnimation() reads the clock into it before the
    // frames begin, or the first delta would span the whole clock value.
    m_pLastUpdate = new cc_timeval{0, 0};
    m_fSecondsPerFrame = 0;
    m_bPaused = false;
    m_bPurgeDirecotorInNextLoop = false;
    m_obWinSizeInPoints = CCSizeZero;
    m_pobOpenGLView = nullptr;
    m_fContentScaleFactor = 1.0f;

    // Has to exist before the action manager can be scheduled on it.
    m_pScheduler = new CCScheduler();
    m_pActionManager = new CCActionManager();
    // The action manager steps before every other per-frame target.
    m_pScheduler->scheduleUpdateForTarget(m_pActionManager, kCCPrioritySystem, false);
    m_pTouchDispatcher = new CCTouchDispatcher();
    m_pTouchDispatcher->init();
    m_pKeypadDispatcher = new CCKeypadDispatcher();
    m_pAccelerometer = new CCAccelerometer();

    // The pool every frame empties.
    CCPoolManager::sharedPoolManager()->push();
    return true;
}

// The owned objects are released while the autorelease pool still stands; the pool goes
// afterwards, so objects they autorelease on the way out are still collected.
CCDirector::~CCDirector() {
    CCLog("engine: deallocing CCDirector %p", static_cast<void*>(this));
    CC_SAFE_RELEASE(m_pFPSLabel);
    CC_SAFE_RELEASE(m_pSPFLabel);
    CC_SAFE_RELEASE(m_pDrawsLabel);
    CC_SAFE_RELEASE(m_pRunningScene);
    CC_SAFE_RELEASE(m_pNotificationNode);
    CC_SAFE_RELEASE(m_pobScenesStack);
    CC_SAFE_RELEASE(m_pScheduler);
    CC_SAFE_RELEASE(m_pActionManager);
    CC_SAFE_RELEASE(m_pTouchDispatcher);
    CC_SAFE_RELEASE(m_pKeypadDispatcher);
    // The accelerometer is owned by plain pointer, not by reference count, hence the delete.
    delete m_pAccelerometer;
    m_pAccelerometer = nullptr;

    // Balances the push in init(), after which the manager itself can go.
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::purgePoolManager();

    delete m_pLastUpdate;
    m_pLastUpdate = nullptr;
    // The stage is withdrawn while the pointer its methods use is still set.
    if (s_SharedDirector == this) {
        Stage::setCurrent(nullptr);
    }
    s_SharedDirector = nullptr;
}

void CCDirector::designSizeChanged(const CCSize& designSize) {
    // The scenes are laid out in the design size; the statistics labels and
    // the GL defaults (with the projection and viewport) follow it. Before
    // the director has a view there are no GL defaults to apply yet.
    m_obWinSizeInPoints = designSize;
    if (m_pobOpenGLView) {
        setGLDefaultValues();
    }
}

// The hash is computed on the first call and kept for later ones.
uint32_t CCDirector::getClassTypeInfo() {
    static const uint32_t id = getHashCodeByString(typeid(CCDirector).name());
    return id;
}

// Copies the settings out of CCConfiguration. init() calls this, so values put into the store
// before the first sharedDirector() take effect, while later ones need another call.
void CCDirector::setDefaultValues() {
    CCConfiguration* conf = CCConfiguration::sharedConfiguration();

    // The setting is a rate and the fields hold seconds: 60 becomes about 0.0167. Both fields get
    // it, so a resume() has a valid interval to return to.
    double fps = conf->getNumber("engine.fps", 60);
    m_dOldAnimationInterval = m_dAnimationInterval = 1.0 / fps;

    m_bDisplayStats = conf->getBool("engine.display_fps", false);

    // An unknown text here is a programming error, unlike an unknown pixel format below, which is
    // tolerated.
    const char* projection = conf->getCString("engine.gl.projection", "3d");
    if (std::strcmp(projection, "3d") == 0) {
        m_eProjection = kCCDirectorProjection3D;
    } else if (std::strcmp(projection, "2d") == 0) {
        m_eProjection = kCCDirectorProjection2D;
    } else if (std::strcmp(projection, "custom") == 0) {
        m_eProjection = kCCDirectorProjectionCustom;
    } else {
        CCAssert(false, "Invalid projection value");
    }

    // Recorded for the texture classes, which apply them when they start.
    const char* pixelFormat = conf->getCString("engine.texture.pixel_format_for_png", "rgba8888");
    if (std::strcmp(pixelFormat, "rgba8888") == 0) {
        m_nDefaultPNGPixelFormat = kPixelFormatRGBA8888;
    } else if (std::strcmp(pixelFormat, "rgba4444") == 0) {
        m_nDefaultPNGPixelFormat = kPixelFormatRGBA4444;
    } else if (std::strcmp(pixelFormat, "rgba5551") == 0) {
        m_nDefaultPNGPixelFormat = kPixelFormatRGB5A1;
    } else {
        // Marks a name that is not known; the test below then leaves the texture class's own
        // default in place.
        m_nDefaultPNGPixelFormat = -1;
    }
    if (m_nDefaultPNGPixelFormat >= 0) {
        // The cast requires the constants at the top of the file to equal the enum's values.
        CCTexture2D::setDefaultAlphaPixelFormat(static_cast<CCTexture2DPixelFormat>(m_nDefaultPNGPixelFormat));
    }
    m_bPVRImagesHavePremultipliedAlpha = conf->getBool("engine.texture.pvrv2_has_alpha_premultiplied", false);
    CCTexture2D::PVRImagesHavePremultipliedAlpha(m_bPVRImagesHavePremultipliedAlpha);
}

// --- Time -------------------------------------------------------------------------

void CCDirector::setTimeSource(TimeSource source) { m_timeSource = std::move(source); }

// A source set through setTimeSource() replaces the system clock for all readings of the director,
// so a test or a replay can decide how time passes.
void CCDirector::readTime(cc_timeval* now) {
    if (m_timeSource) {
        m_timeSource(now);
    } else {
        CCTime::gettimeofdayEngine(now, nullptr);
    }
}

// Stores the seconds since the last reading and makes the present reading the new base, also when
// the delta is forced to zero.
void CCDirector::calculateDeltaTime() {
    cc_timeval now{0, 0};
    readTime(&now);
    // Holds for one frame only: the flag clears itself, and the next delta is measured from this
    // reading.
    if (m_bNextDeltaTimeZero) {
        m_fDeltaTime = 0;
        m_bNextDeltaTimeZero = false;
    } else {
        // Seconds and microseconds in 64 bits first: a float of the raw
        // seconds would lose the fraction of a long-running clock.
        long long seconds = static_cast<long long>(now.tv_sec) - m_pLastUpdate->tv_sec;
        // May be negative, which the sum evens out: from 10.9 s to 11.1 s is 1 - 0.8 = 0.2 s.
        long long micros = static_cast<long long>(now.tv_usec) - m_pLastUpdate->tv_usec;
        m_fDeltaTime = static_cast<float>(seconds) + static_cast<float>(micros) / 1000000.0f;
        // A clock that was set back counts as no time passed, so the scheduler never receives a
        // negative step from here.
        if (m_fDeltaTime < 0) {
            m_fDeltaTime = 0;
        }
    }
    *m_pLastUpdate = now;
}

// --- One frame -------------------------------------------------------------------------

void CCDirector::drawScene() {
    // Comes first because it also marks the start of the frame, from which the statistics below
    // measure.
    calculateDeltaTime();

    // A pause stops only the tick; scene switches and drawing go on.
    if (!m_bPaused) {
        MainPhase::set("the scheduler's tick");
        m_pScheduler->update(m_fDeltaTime);
    }

    // Without a view the frame still ticks and visits the scene, which lets the director run with
    // nothing to show.
    if (m_pobOpenGLView) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        DepthOrder::beginFrame();
    }

    // After the tick: the first frame after runWithScene ticks with no
    // scene running, then shows the new one.
    if (m_pNextScene) {
        MainPhase::set("the scene's switch");
        setNextScene();
    }

    MainPhase::set("the scene's drawing");
    // The push and the pop below keep whatever the nodes do to the model-view matrix from carrying
    // over into the next frame.
    kmGLPushMatrix();
    if (m_pRunningScene) {
        m_pRunningScene->visit();
    }
    if (m_pNotificationNode) {
        m_pNotificationNode->visit();
    }
    // The overlays are above everything the game draws: a movie, then the
    // platform alert.
    ModalOverlay::visitAll();
    if (m_bDisplayStats) {
        showStats();
    }
    kmGLPopMatrix();
    DepthOrder::endFrame();

    m_uTotalFrames++;

    if (m_pobOpenGLView) {
        MainPhase::set("the buffers' swap");
        m_pobOpenGLView->swapBuffers();
    }

    // The base is still the time read at the top of this method, so the figure covers the tick,
    // the drawing and the swap.
    if (m_bDisplayStats) {
        cc_timeval now{0, 0};
        readTime(&now);
        long long seconds = static_cast<long long>(now.tv_sec) - m_pLastUpdate->tv_sec;
        long long micros = static_cast<long long>(now.tv_usec) - m_pLastUpdate->tv_usec;
        m_fSecondsPerFrame = static_cast<float>(seconds) + static_cast<float>(micros) / 1000000.0f;
    }
}

// Finishes a transition early and leaves its incoming scene as the running one, both in
// m_pRunningScene and in the stack. Does nothing when the running scene is no transition or has
// already exited.
void CCDirector::endRunningTransition() {
    auto* transition = dynamic_cast<CCTransitionScene*>(m_pRunningScene);
    if (transition == nullptr || !transition->isRunning()) {
        return;
    }
    CCScene* in = transition->getInScene();
    // Keeps the scene alive while the transition is torn down. This reference then becomes the one
    // m_pRunningScene holds.
    in->retain();
    transition->cutShort();
    // The switch a hand-over gives: the outgoing scene exits (and is cleaned
    // up when a replace started the transition), the incoming one is told
    // its transition finished.
    transition->onExitTransitionDidStart();
    transition->onExit();
    transition->cleanup();
    // The incoming scene takes the transition's place in the stack, so a later pop comes back to
    // the scene and not to a finished transition. The transition may have left the stack already,
    // hence the test.
    unsigned int index = m_pobScenesStack->indexOfObject(transition);
    if (index != CC_INVALID_INDEX) {
        m_pobScenesStack->replaceObjectAtIndex(index, in);
    }
    m_pRunningScene = in;
    // Drops the reference m_pRunningScene held on the transition.
    transition->release();
}

void CCDirector::setNextScene() {
    // Another change asked for while a transition runs cuts it short; the
    // change goes on from its incoming scene. A change back to the transition
    // itself (a push and a pop in one tick) leaves it running.
    if (auto* running = dynamic_cast<CCTransitionScene*>(m_pRunningScene)) {
        if (m_pNextScene == running) {
            m_pNextScene = nullptr;
            return;
        }
        // When the next scene is the transition's own incoming scene, this is its regular
        // hand-over and nothing needs cutting short.
        if (m_pNextScene != running->getInScene()) {
            endRunningTransition();
        }
    }
    // A transition changes from the scene that runs as it comes in, whatever
    // ran when it was made; one into that very scene has nothing to change.
    auto* incoming = dynamic_cast<CCTransitionScene*>(m_pNextScene);
    if (incoming && m_pRunningScene && m_pRunningScene->isRunning() && incoming->getOutScene() != m_pRunningScene) {
        // With scene A running, a transition into A is dropped: its stack entry becomes A again,
        // and A neither exits nor enters.
        if (incoming->getInScene() == m_pRunningScene) {
            unsigned int index = m_pobScenesStack->indexOfObject(incoming);
            if (index != CC_INVALID_INDEX) {
                m_pobScenesStack->replaceObjectAtIndex(index, m_pRunningScene);
            }
            m_pNextScene = nullptr;
            return;
        }
        incoming->setOutScene(m_pRunningScene);
    }

    // Read after endRunningTransition() may have put the incoming scene in place. A transition cut
    // short therefore counts as an ordinary scene here, and the new scene is entered below. It
    // must also be read before m_pRunningScene is overwritten.
    bool runningIsTransition = dynamic_cast<CCTransitionScene*>(m_pRunningScene) != nullptr;
    bool newIsTransition = incoming != nullptr;

    // A transition coming in lets the outgoing scene run on; it exits it later.
    // A scene already exited (by popToSceneStackLevel) is not exited twice.
    if (!newIsTransition && m_pRunningScene) {
        if (m_pRunningScene->isRunning()) {
            m_pRunningScene->onExitTransitionDidStart();
            m_pRunningScene->onExit();
        }
        // Set by a replace or a pop, where the old scene leaves for good. A scene covered by a
        // push is only exited, so it can enter again later.
        if (m_bSendCleanupToScene) {
            m_pRunningScene->cleanup();
        }
    }

    // The running scene has a reference of its own besides the stack's. That keeps a scene already
    // popped from the stack alive until its exit calls above are done.
    CC_SAFE_RELEASE(m_pRunningScene);
    m_pRunningScene = m_pNextScene;
    m_pNextScene->retain();
    m_pNextScene = nullptr;

    // A transition going out has entered the new scene itself.
    if (!runningIsTransition && m_pRunningScene) {
        // A transition coming in is entered here too; it then enters its own incoming scene.
        m_pRunningScene->onEnter();
        m_pRunningScene->onEnterTransitionDidFinish();
    }
}

// Slows the loop to four frames a second and stops the tick. The early return matters: a second
// pause would otherwise save 0.25 s as the interval to go back to.
void CCDirector::pause() {
    if (m_bPaused) {
        return;
    }
    m_dOldAnimationInterval = m_dAnimationInterval;
    setAnimationInterval(1 / 4.0);
    m_bPaused = true;
}

void CCDirector::resume() {
    if (!m_bPaused) {
        return;
    }
    setAnimationInterval(m_dOldAnimationInterval);
    // Moves the base to the present, so the first delta after the pause does not contain the
    // paused time. setAnimationInterval() does this only while the animation is not stopped.
    readTime(m_pLastUpdate);
    m_bPaused = false;
    m_fDeltaTime = 0;
}

// --- Scenes ---------------------------------------------------------------------------------

bool CCDirector::canRun(CCScene* scene) {
    // Ordinary scenes pass. A transition without its scenes is refused here, before it gets into
    // the stack, where the switch would rely on them.
    auto* transition = dynamic_cast<CCTransitionScene*>(scene);
    return transition == nullptr ||
           CCRefuse(transition->hasScenes(), "the transition has no scenes: initWithDuration was not called");
}

// Starts the director with its first scene. The scene is only queued here; it enters during the
// first drawScene(), after that frame's tick.
void CCDirector::runWithScene(CCScene* scene) {
    CCAssert(scene != nullptr,
             "This command can only be used to start the CCDirector. There is already a scene present.");
    CCAssert(m_pRunningScene == nullptr, "m_pRunningScene should be null");
    if (!canRun(scene)) {
        return;
    }
    pushScene(scene);
    startAnimation();
}

// Puts the scene on top of the stack and asks for the switch, which setNextScene() makes later in
// the frame. The scene below stays in the stack and is not cleaned up.
void CCDirector::pushScene(CCScene* scene) {
    CCAssert(scene, "the scene should not null");
    if (!canRun(scene)) {
        return;
    }
    m_bSendCleanupToScene = false;
    m_pobScenesStack->addObject(scene);
    // No reference is taken here; the stack's own keeps the scene alive until the switch retains
    // it.
    m_pNextScene = scene;
}

// Swaps the top of the stack, leaving its depth as it was; the old scene is cleaned up at the
// switch. The stack must not be empty, since the index is count - 1: with three scenes, entry 2 is
// replaced.
void CCDirector::replaceScene(CCScene* scene) {
    CCAssert(m_pRunningScene, "Use runWithScene: instead to start the director");
    CCAssert(scene != nullptr, "the scene should not be null");
    if (!canRun(scene)) {
        return;
    }
    unsigned int index = m_pobScenesStack->count();
    m_bSendCleanupToScene = true;
    m_pobScenesStack->replaceObjectAtIndex(index - 1, scene);
    m_pNextScene = scene;
}

// Removes the top scene and asks for a return to the one below. Removing the last scene ends the
// director instead.
void CCDirector::popScene() {
    CCAssert(m_pRunningScene != nullptr, "running scene should not null");
    m_pobScenesStack->removeLastObject();
    unsigned int c = m_pobScenesStack->count();
    if (c == 0) {
        end();
    } else {
        m_bSendCleanupToScene = true;
        m_pNextScene = static_cast<CCScene*>(m_pobScenesStack->objectAtIndex(c - 1));
    }
}

// Level 1 keeps just the bottom scene.
void CCDirector::popToRootScene() { popToSceneStackLevel(1); }

// The level is the number of scenes to keep. From A, B, C, D with level 2, D and C are cleaned up
// and removed and B is next. Level 0 ends the director, and a level at or above the present depth
// changes nothing.
void CCDirector::popToSceneStackLevel(int level) {
    CCAssert(m_pRunningScene != nullptr, "A running Scene is needed");
    int c = static_cast<int>(m_pobScenesStack->count());
    if (level == 0) {
        end();
        return;
    }
    if (level >= c) {
        return;
    }
    // A running transition among the scenes popped ends first, so that its
    // incoming scene, which has entered, is popped and exits with the rest.
    if (auto* transition = dynamic_cast<CCTransitionScene*>(m_pRunningScene)) {
        unsigned int index = m_pobScenesStack->indexOfObject(transition);
        // Indexes start at 0, so level 2 keeps entries 0 and 1 and a transition at 2 or higher is
        // among those popped. One no longer in the stack is ended as well.
        if (index == CC_INVALID_INDEX || index >= static_cast<unsigned int>(level)) {
            endRunningTransition();
        }
    }
    while (c > level) {
        auto* current = static_cast<CCScene*>(m_pobScenesStack->lastObject());
        // Scenes covered by others exited when they were covered; they need only the cleanup.
        if (current->isRunning()) {
            current->onExitTransitionDidStart();
            current->onExit();
        }
        current->cleanup();
        m_pobScenesStack->removeLastObject();
        c--;
    }
    m_pNextScene = static_cast<CCScene*>(m_pobScenesStack->lastObject());
    // The loop has done the cleanup already, so setNextScene() must not repeat it.
    m_bSendCleanupToScene = false;
}

// Only asks for the end. mainLoop() purges at its next turn, so the scene or callback that calls
// this can return before its director is torn down.
void CCDirector::end() { m_bPurgeDirecotorInNextLoop = true; }

// Retaining first makes it harmless to pass the node already set. The node is visited after the
// running scene in each frame; null removes it.
void CCDirector::setNotificationNode(CCNode* node) {
    CC_SAFE_RETAIN(node);
    CC_SAFE_RELEASE(m_pNotificationNode);
    m_pNotificationNode = node;
}

// --- View and coordinates ------------------------------------------------------------------

void CCDirector::setOpenGLView(CCEGLViewProtocol* view) {
    // The director takes ownership of the view and deletes the one it had. The view's GL context
    // has to be current, because the probe below queries it at once.
    CCAssert(view, "opengl view should not be null");
    // Leaves before the delete, which would otherwise destroy the very view being set.
    if (m_pobOpenGLView == view) {
        return;
    }
    CCConfiguration* conf = CCConfiguration::sharedConfiguration();
    conf->gatherGPUInfo();
    conf->dumpInfo();

    delete m_pobOpenGLView;
    m_pobOpenGLView = view;
    // Needed before the labels and the projection, which are both laid out from this size.
    m_obWinSizeInPoints = m_pobOpenGLView->getDesignResolutionSize();
    createStatsLabel();
    setGLDefaultValues();
    CHECK_GL_ERROR_DEBUG();
    // Touches are connected last, when the size and the projection they are converted with are in
    // place.
    m_pobOpenGLView->setTouchDelegate(m_pTouchDispatcher);
    m_pTouchDispatcher->setDispatchEvents(true);
}

// Applies the GL state the director expects at the start. Besides setOpenGLView(), a change of the
// design size comes through here, since the projection depends on it.
void CCDirector::setGLDefaultValues() {
    CCAssert(m_pobOpenGLView, "opengl view should not be null");
    setAlphaBlending(true);
    setDepthTest(false);
    setProjection(m_eProjection);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void CCDirector::setAlphaBlending(bool on) {
    if (on) {
        ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        ccGLBlendFunc(GL_ONE, GL_ZERO);
    }
    CHECK_GL_ERROR_DEBUG();
}

void CCDirector::setDepthTest(bool on) {
    if (on) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        // Equal depth passes, so of two nodes at the same depth the one drawn later still covers
        // the earlier.
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
    CHECK_GL_ERROR_DEBUG();
}

void CCDirector::setViewport() {
    if (m_pobOpenGLView) {
        m_pobOpenGLView->setViewPortInPoints(0, 0, m_obWinSizeInPoints.width, m_obWinSizeInPoints.height);
    }
}

// The argument is multiplied by the content scale factor: 480 x 320 with a factor of 2 makes the
// win size 960 x 640. Without a view the call has no effect.
void CCDirector::reshapeProjection(const CCSize& newWindowSize) {
    if (m_pobOpenGLView) {
        m_obWinSizeInPoints =
            CCSize(newWindowSize.width * m_fContentScaleFactor, newWindowSize.height * m_fContentScaleFactor);
        setProjection(m_eProjection);
    }
}

// Sets the viewport and rebuilds the matrices from the current win size, so it has to be called
// again after that size changes. Passing the mode already in use is the normal way to do so. The
// 2D and 3D modes leave model-view as the current matrix mode.
void CCDirector::setProjection(ccDirectorProjection projection) {
    CCSize size = m_obWinSizeInPoints;
    setViewport();
    switch (projection) {
    case kCCDirectorProjection2D: {
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();
        kmMat4 orthoMatrix;
        // One unit is one point, with the origin at the bottom left; depths within 1024 of zero on
        // either side are kept.
        kmMat4OrthographicProjection(&orthoMatrix, 0, size.width, 0, size.height, -1024, 1024);
        kmGLMultMatrix(&orthoMatrix);
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        break;
    }
    case kCCDirectorProjection3D: {
        // At this distance a 60 degree view shows about the win height on the plane z = 0: for a
        // height of 640 the eye is at about 553, and 553 * 2 * tan(30) is about 639. Nodes at z =
        // 0 therefore appear at nearly their 2D size. The far plane at twice the distance lies as
        // far behind that plane as the eye is in front of it.
        float zeye = getZEye();
        kmMat4 matrixPerspective;
        kmMat4 matrixLookup;
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmGLLoadIdentity();
        // A degenerate (zero) win size leaves the identity in place.
        if (kmMat4PerspectiveProjection(&matrixPerspective, 60, size.width / size.height, 0.1f, zeye * 2)) {
            kmGLMultMatrix(&matrixPerspective);
        }
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmGLLoadIdentity();
        kmVec3 eye;
        kmVec3 center;
        kmVec3 up;
        // Looking straight at the middle of the window puts the point (0, 0) at its bottom left,
        // as in the 2D projection.
        kmVec3Fill(&eye, size.width / 2, size.height / 2, zeye);
        kmVec3Fill(&center, size.width / 2, size.height / 2, 0.0f);
        kmVec3Fill(&up, 0.0f, 1.0f, 0.0f);
        kmMat4LookAt(&matrixLookup, &eye, &center, &up);
        kmGLMultMatrix(&matrixLookup);
        break;
    }
    case kCCDirectorProjectionCustom:
        // The delegate sets up the matrices itself; without one they stay as they were.
        if (m_pProjectionDelegate) {
            m_pProjectionDelegate->applyProjection();
        }
        break;
    default: CCLog("engine: Director: unrecognized projection"); break;
    }
    // Remembered so that setGLDefaultValues() and reshapeProjection() can apply the same mode
    // again.
    m_eProjection = projection;
    ccSetProjectionMatrixDirty();
}

// Depends on the height alone, so it moves with each change of the win size.
float CCDirector::getZEye() const { return m_obWinSizeInPoints.height / 1.1566f; }

CCSize CCDirector::getWinSizeInPixels() const {
    return CCSize(m_obWinSizeInPoints.width * m_fContentScaleFactor,
                  m_obWinSizeInPoints.height * m_fContentScaleFactor);
}

CCSize CCDirector::getVisibleSize() const { return m_pobOpenGLView ? m_pobOpenGLView->getVisibleSize() : CCSizeZero; }

CCPoint CCDirector::getVisibleOrigin() const {
    return m_pobOpenGLView ? m_pobOpenGLView->getVisibleOrigin() : CCPointZero;
}

namespace {

// The current projection times the current model-view: GL space to clip space.
kmMat4 projectionTimesModelview() {
    kmMat4 projection;
    kmMat4 modelview;
    kmMat4 transform;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    // The model-view is applied to a point first and the projection second, so the projection
    // stands on the left.
    kmMat4Multiply(&transform, &projection, &modelview);
    return transform;
}

} // namespace

// Takes a point with y running down from the top left to GL points, by way of clip space and the
// inverse of the current matrices. In a view of 480 x 320, (240, 0) becomes clip (0, 1), the
// middle of the top edge. The current model-view is part of the sum, so a call made during a
// node's visit is affected by that node's transform.
CCPoint CCDirector::convertToGL(const CCPoint& uiPoint) const {
    CCAssert(m_pobOpenGLView, "opengl view should not be null");
    kmMat4 transform = projectionTimesModelview();
    kmMat4 transformInv;
    if (!kmMat4Inverse(&transformInv, &transform)) {
        // A degenerate projection (zero win size) has no inverse.
        return CCPoint(uiPoint.x, m_obWinSizeInPoints.height - uiPoint.y);
    }
    // The clip depth of the origin, so the point lands on the z = 0 plane.
    kmScalar zClip = transform.mat[14] / transform.mat[15];
    CCSize glSize = m_pobOpenGLView->getDesignResolutionSize();
    kmVec3 clipCoord = {2.0f * uiPoint.x / glSize.width - 1.0f, 1.0f - 2.0f * uiPoint.y / glSize.height, zClip};
    kmVec3 glCoord;
    kmVec3TransformCoord(&glCoord, &clipCoord, &transformInv);
    return CCPoint(glCoord.x, glCoord.y);
}

// The reverse of convertToGL() for points on the plane z = 0. Clip y is negated because the result
// counts down from the top: with a height of 320, clip y 1 gives 0 and -1 gives 320.
CCPoint CCDirector::convertToUI(const CCPoint& glPoint) const {
    CCAssert(m_pobOpenGLView, "opengl view should not be null");
    kmMat4 transform = projectionTimesModelview();
    kmVec3 clipCoord;
    kmVec3 glCoord = {glPoint.x, glPoint.y, 0.0f};
    kmVec3TransformCoord(&clipCoord, &glCoord, &transform);
    CCSize glSize = m_pobOpenGLView->getDesignResolutionSize();
    return CCPoint(glSize.width * (clipCoord.x * 0.5f + 0.5f), glSize.height * (-clipCoord.y * 0.5f + 0.5f));
}

// Only the statistics labels are rebuilt; the win size and the projection stay as they are until
// reshapeProjection() or a new view sets them.
void CCDirector::setContentScaleFactor(float scaleFactor) {
    if (scaleFactor != m_fContentScaleFactor) {
        m_fContentScaleFactor = scaleFactor;
        createStatsLabel();
    }
}

// --- Owned objects --------------------------------------------------------------------------

void CCDirector::setScheduler(CCScheduler* scheduler) {
    // The new object is retained before the old one is released. The action manager was scheduled
    // on the first scheduler in init(); this setter does not schedule it on the new one.
    if (m_pScheduler != scheduler) {
        CC_SAFE_RETAIN(scheduler);
        CC_SAFE_RELEASE(m_pScheduler);
        m_pScheduler = scheduler;
    }
}

void CCDirector::setActionManager(CCActionManager* actionManager) {
    // Only the pointer and the references change here; scheduling the new manager's update is left
    // to the caller.
    if (m_pActionManager != actionManager) {
        CC_SAFE_RETAIN(actionManager);
        CC_SAFE_RELEASE(m_pActionManager);
        m_pActionManager = actionManager;
    }
}

void CCDirector::setTouchDispatcher(CCTouchDispatcher* touchDispatcher) {
    if (m_pTouchDispatcher != touchDispatcher) {
        CC_SAFE_RETAIN(touchDispatcher);
        CC_SAFE_RELEASE(m_pTouchDispatcher);
        m_pTouchDispatcher = touchDispatcher;
    }
}

void CCDirector::setAccelerometer(CCAccelerometer* accelerometer) {
    // The director takes ownership and deletes the old object. The test keeps it from deleting the
    // one being passed in.
    if (m_pAccelerometer != accelerometer) {
        delete m_pAccelerometer;
        m_pAccelerometer = accelerometer;
    }
}

void CCDirector::setKeypadDispatcher(CCKeypadDispatcher* keypadDispatcher) {
    // Null is allowed; the stage's keypadKey() tests for it.
    if (m_pKeypadDispatcher != keypadDispatcher) {
        CC_SAFE_RETAIN(keypadDispatcher);
        CC_SAFE_RELEASE(m_pKeypadDispatcher);
        m_pKeypadDispatcher = keypadDispatcher;
    }
}

// --- CCDisplayLinkDirector --------------------------------------------------------------------

void CCDisplayLinkDirector::startAnimation() {
    // Restarts the measuring of time, so the time spent stopped does not show up in the next
    // delta.
    readTime(m_pLastUpdate);
    m_bInvalid = false;
    // The application drives mainLoop at the animation interval. Tests that
    // drive the director by hand have no application.
    if (CCApplication::hasSharedApplication()) {
        CCApplication::sharedApplication()->setAnimationInterval(m_dAnimationInterval);
    }
}

// One turn of the loop: a pending end() takes the whole turn and draws no frame, otherwise a frame
// is drawn unless the animation is stopped. The end is tested first, so it works on a stopped
// director too.
void CCDisplayLinkDirector::mainLoop() {
    if (m_bPurgeDirecotorInNextLoop) {
        // Cleared before the purge, so one end() leads to one purge.
        m_bPurgeDirecotorInNextLoop = false;
        purgeDirector();
    } else if (!m_bInvalid) {
        drawScene();
        // Every object autoreleased during the frame goes now.
        MainPhase::set("the frame's autorelease pool");
        CCPoolManager::sharedPoolManager()->pop();
    }
}

// Only raises a flag: the loop may go on calling mainLoop(), which draws nothing until
// startAnimation() lowers it.
void CCDisplayLinkDirector::stopAnimation() { m_bInvalid = true; }

// A running animation is restarted so that the application learns the new interval, which also
// reads the clock anew. A stopped one stays stopped and hands the value over when it starts.
void CCDisplayLinkDirector::setAnimationInterval(double value) {
    m_dAnimationInterval = value;
    if (!m_bInvalid) {
        stopAnimation();
        startAnimation();
    }
}

} // namespace engine
