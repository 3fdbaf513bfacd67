// Input layers and the layer multiplexer.
#include "layers_scenes_transitions_nodes/CCLayer.h"

#include "CCDirector.h"
#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "platform/CCCommon.h"
#include "platform/linux/CCAccelerometer.h"
#include "script_support/CCScriptSupport.h"
#include "support/Checks.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

namespace engine {

namespace {

CCScriptEngineProtocol* scriptEngine() { return CCScriptEngineManager::sharedManager()->getScriptEngine(); }

void setAccelerometerDelegate(CCAccelerometerDelegate* delegate) {
    if (CCAccelerometer* accelerometer = CCDirector::sharedDirector()->getAccelerometer()) {
        accelerometer->setDelegate(delegate);
    }
}

} // namespace

CCLayer::CCLayer() {
    m_bIgnoreAnchorPointForPosition = true;
    setAnchorPoint(CCPoint(0.5f, 0.5f));
}

CCLayer::~CCLayer() {
    unregisterScriptTouchHandler();
    unregisterScriptKeypadHandler();
    unregisterScriptAccelerateHandler();
}

bool CCLayer::init() {
    CCDirector* director = CCDirector::sharedDirector();
    if (director == nullptr) {
        return false;
    }
    setContentSize(director->getWinSize());
    m_bTouchEnabled = false;
    m_bAccelerometerEnabled = false;
    return true;
}

CCLayer* CCLayer::create() {
    auto* layer = new CCLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    delete layer;
    return nullptr;
}

void CCLayer::registerWithTouchDispatcher() {
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    if (dispatcher == nullptr) {
        return;
    }
    if (m_pScriptTouchHandlerEntry) {
        if (m_pScriptTouchHandlerEntry->isMultiTouches()) {
            dispatcher->addStandardDelegate(this, 0);
        } else {
            dispatcher->addTargetedDelegate(this, m_pScriptTouchHandlerEntry->getPriority(),
                                            m_pScriptTouchHandlerEntry->getSwallowsTouches());
        }
        return;
    }
    if (m_eTouchMode == kCCTouchesAllAtOnce) {
        dispatcher->addStandardDelegate(this, 0);
    } else {
        dispatcher->addTargetedDelegate(this, m_nTouchPriority, true);
    }
}

void CCLayer::registerScriptTouchHandler(int handler, bool isMultiTouches, int priority, bool swallowsTouches) {
    unregisterScriptTouchHandler();
    m_pScriptTouchHandlerEntry = CCTouchScriptHandlerEntry::create(handler, isMultiTouches, priority, swallowsTouches);
    m_pScriptTouchHandlerEntry->retain();
}

void CCLayer::unregisterScriptTouchHandler() { CC_SAFE_RELEASE_NULL(m_pScriptTouchHandlerEntry); }

int CCLayer::excuteScriptTouchHandler(int eventType, CCTouch* touch) {
    return scriptEngine()->executeLayerTouchEvent(this, eventType, touch);
}

int CCLayer::excuteScriptTouchHandler(int eventType, CCSet* touches) {
    return scriptEngine()->executeLayerTouchesEvent(this, eventType, touches);
}

bool CCLayer::isTouchEnabled() { return m_bTouchEnabled; }

void CCLayer::setTouchEnabled(bool enabled) {
    if (m_bTouchEnabled == enabled) {
        return;
    }
    m_bTouchEnabled = enabled;
    if (!m_bRunning) {
        return;
    }
    if (enabled) {
        registerWithTouchDispatcher();
    } else if (CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher()) {
        dispatcher->removeDelegate(this);
    }
}

void CCLayer::setTouchMode(ccTouchesMode mode) {
    if (m_eTouchMode == mode) {
        return;
    }
    m_eTouchMode = mode;
    if (m_bTouchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int CCLayer::getTouchMode() { return m_eTouchMode; }

void CCLayer::setTouchPriority(int priority) {
    if (m_nTouchPriority == priority) {
        return;
    }
    m_nTouchPriority = priority;
    if (m_bTouchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

int CCLayer::getTouchPriority() { return m_nTouchPriority; }

bool CCLayer::isAccelerometerEnabled() { return m_bAccelerometerEnabled; }

void CCLayer::setAccelerometerEnabled(bool enabled) {
    if (m_bAccelerometerEnabled == enabled) {
        return;
    }
    m_bAccelerometerEnabled = enabled;
    if (m_bRunning) {
        setAccelerometerDelegate(enabled ? this : nullptr);
    }
}

void CCLayer::setAccelerometerInterval(double interval) {
    if (m_bAccelerometerEnabled && m_bRunning) {
        if (CCAccelerometer* accelerometer = CCDirector::sharedDirector()->getAccelerometer()) {
            accelerometer->setAccelerometerInterval(static_cast<float>(interval));
        }
    }
}

void CCLayer::didAccelerate(CCAcceleration* acceleration) {
    if (m_eScriptType != kScriptTypeNone) {
        scriptEngine()->executeAccelerometerEvent(this, acceleration);
    }
}

void CCLayer::registerScriptAccelerateHandler(int handler) {
    unregisterScriptAccelerateHandler();
    m_pScriptAccelerateHandlerEntry = CCScriptHandlerEntry::create(handler);
    m_pScriptAccelerateHandlerEntry->retain();
}

void CCLayer::unregisterScriptAccelerateHandler() { CC_SAFE_RELEASE_NULL(m_pScriptAccelerateHandlerEntry); }

bool CCLayer::isKeypadEnabled() { return m_bKeypadEnabled; }

void CCLayer::setKeypadEnabled(bool enabled) {
    if (m_bKeypadEnabled == enabled) {
        return;
    }
    m_bKeypadEnabled = enabled;
    if (!m_bRunning) {
        return;
    }
    if (CCKeypadDispatcher* dispatcher = CCDirector::sharedDirector()->getKeypadDispatcher()) {
        if (enabled) {
            dispatcher->addDelegate(this);
        } else {
            dispatcher->removeDelegate(this);
        }
    }
}

void CCLayer::registerScriptKeypadHandler(int handler) {
    unregisterScriptKeypadHandler();
    m_pScriptKeypadHandlerEntry = CCScriptHandlerEntry::create(handler);
    m_pScriptKeypadHandlerEntry->retain();
}

void CCLayer::unregisterScriptKeypadHandler() { CC_SAFE_RELEASE_NULL(m_pScriptKeypadHandlerEntry); }

void CCLayer::keyBackClicked() {
    if (m_pScriptKeypadHandlerEntry || m_eScriptType == kScriptTypeJavascript) {
        scriptEngine()->executeLayerKeypadEvent(this, kTypeBackClicked);
    }
}

void CCLayer::keyMenuClicked() {
    if (m_pScriptKeypadHandlerEntry) {
        scriptEngine()->executeLayerKeypadEvent(this, kTypeMenuClicked);
    }
}

void CCLayer::onEnter() {
    // Registered before the children enter, so a parent is served first.
    if (m_bTouchEnabled) {
        registerWithTouchDispatcher();
    }
    CCNode::onEnter();
    if (m_bAccelerometerEnabled) {
        setAccelerometerDelegate(this);
    }
    if (m_bKeypadEnabled) {
        if (CCKeypadDispatcher* dispatcher = CCDirector::sharedDirector()->getKeypadDispatcher()) {
            dispatcher->addDelegate(this);
        }
    }
}

void CCLayer::onEnterTransitionDidFinish() {
    if (m_bAccelerometerEnabled) {
        setAccelerometerDelegate(this);
    }
    CCNode::onEnterTransitionDidFinish();
}

void CCLayer::onExit() {
    CCDirector* director = CCDirector::sharedDirector();
    if (m_bTouchEnabled && director->getTouchDispatcher()) {
        director->getTouchDispatcher()->removeDelegate(this);
    }
    // One delegate for the whole program: a leaving layer clears it even
    // when another layer set it later.
    if (m_bAccelerometerEnabled) {
        setAccelerometerDelegate(nullptr);
    }
    if (m_bKeypadEnabled && director->getKeypadDispatcher()) {
        director->getKeypadDispatcher()->removeDelegate(this);
    }
    CCNode::onExit();
}

bool CCLayer::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    (void)event;
    if (m_eScriptType != kScriptTypeNone) {
        return excuteScriptTouchHandler(CCTOUCHBEGAN, touch) != 0;
    }
    CCAssert(false, "Layer#ccTouchBegan override me");
    return true;
}

void CCLayer::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    (void)event;
    if (m_eScriptType != kScriptTypeNone) {
        excuteScriptTouchHandler(CCTOUCHMOVED, touch);
    }
}

void CCLayer::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    (void)event;
    if (m_eScriptType != kScriptTypeNone) {
        excuteScriptTouchHandler(CCTOUCHENDED, touch);
    }
}

void CCLayer::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    (void)event;
    if (m_eScriptType != kScriptTypeNone) {
        excuteScriptTouchHandler(CCTOUCHCANCELLED, touch);
    }
}

void CCLayer::ccTouchesBegan(CCSet* touches, CCEvent* event) {
    (void)event;
    if (m_eScriptType != kScriptTypeNone) {
        excuteScriptTouchHandler(CCTOUCHBEGAN, touches);
    }
}

void CCLayer::ccTouchesMoved(CCSet* touches, CCEvent* event) {
    (void)event;
    if (m_eScriptType != kScriptTypeNone) {
        excuteScriptTouchHandler(CCTOUCHMOVED, touches);
    }
}

void CCLayer::ccTouchesEnded(CCSet* touches, CCEvent* event) {
    (void)event;
    if (m_eScriptType != kScriptTypeNone) {
        excuteScriptTouchHandler(CCTOUCHENDED, touches);
    }
}

void CCLayer::ccTouchesCancelled(CCSet* touches, CCEvent* event) {
    (void)event;
    if (m_eScriptType != kScriptTypeNone) {
        excuteScriptTouchHandler(CCTOUCHCANCELLED, touches);
    }
}

// ---- CCLayerMultiplex ----

CCLayerMultiplex::~CCLayerMultiplex() {
    if (m_pLayers) {
        // Slots emptied by switchToAndReleaseMe hold null: release the rest
        // here so the array does not touch them.
        _ccArray* data = m_pLayers->data;
        for (unsigned int i = 0; i < data->num; ++i) {
            if (data->items[i]) {
                data->items[i]->release();
            }
        }
        data->num = 0;
        m_pLayers->release();
        m_pLayers = nullptr;
    }
}

CCLayerMultiplex* CCLayerMultiplex::create() {
    auto* multiplex = new CCLayerMultiplex();
    if (multiplex->init()) {
        multiplex->autorelease();
        return multiplex;
    }
    delete multiplex;
    return nullptr;
}

CCLayerMultiplex* CCLayerMultiplex::createWithArray(CCArray* layers) {
    auto* multiplex = new CCLayerMultiplex();
    if (multiplex->initWithArray(layers)) {
        multiplex->autorelease();
        return multiplex;
    }
    delete multiplex;
    return nullptr;
}

bool CCLayerMultiplex::initWithArray(CCArray* layers) {
    if (!CCLayer::init()) {
        return false;
    }
    CCAssert(layers != nullptr && layers->count() > 0, "Invalid index. Out of bounds");
    m_pLayers = CCArray::createWithCapacity(layers->capacity());
    m_pLayers->addObjectsFromArray(layers);
    m_pLayers->retain();
    m_nEnabledLayer = 0;
    addChild(static_cast<CCNode*>(m_pLayers->objectAtIndex(0)));
    return true;
}

void CCLayerMultiplex::addLayer(CCLayer* layer) {
    CCAssert(m_pLayers != nullptr, "");
    m_pLayers->addObject(layer);
}

bool CCLayerMultiplex::canShow(unsigned int n) {
    CCAssert(m_pLayers != nullptr && n < m_pLayers->count(), "Invalid index in MultiplexLayer switchTo message");
    if (m_pLayers->data->items[n] == nullptr) {
        CCLog("CCLayerMultiplex: layer %u was released; nothing switched", n);
        return false;
    }
    return true;
}

void CCLayerMultiplex::switchTo(unsigned int n) {
    if (!canShow(n)) {
        return;
    }
    if (CCObject* shown = m_pLayers->data->items[m_nEnabledLayer]) {
        removeChild(static_cast<CCNode*>(shown), true);
    }
    m_nEnabledLayer = n;
    addChild(static_cast<CCNode*>(m_pLayers->objectAtIndex(n)));
}

void CCLayerMultiplex::switchToAndReleaseMe(unsigned int n) {
    if (!canShow(n)) {
        return;
    }
    if (CCObject* shown = m_pLayers->data->items[m_nEnabledLayer]) {
        removeChild(static_cast<CCNode*>(shown), true);
        m_pLayers->data->items[m_nEnabledLayer] = nullptr;
        shown->release();
    }
    m_nEnabledLayer = n;
    // Releasing the shown layer's own slot leaves nothing to show.
    if (CCObject* next = m_pLayers->data->items[n]) {
        addChild(static_cast<CCNode*>(next));
    }
}

} // namespace engine
