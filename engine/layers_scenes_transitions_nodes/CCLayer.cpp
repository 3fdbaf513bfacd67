// Input layers and the layer multiplexer.
#include "layers_scenes_transitions_nodes/CCLayer.h"

#include "CCDirector.h"
#include "ccMacros.h"
#include "cocoa/CCArray.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "layers_scenes_transitions_nodes/InputRegistration.h"
#include "platform/CCCommon.h"
#include "platform/linux/CCAccelerometer.h"
#include "script_support/CCScriptSupport.h"
#include "shaders/CCGLProgram.h"
#include "shaders/CCShaderCache.h"
#include "shaders/ccGLStateCache.h"
#include "support/Checks.h"
#include "support/Create.h"
#include "textures/CCTextureAtlas.h"
#include "touch_dispatcher/CCTouchDispatcher.h"

#include <cmath>

namespace engine {

namespace {

// Connects nodes to touch, accelerometer and keypad input, and builds coloured and switchable
// layers on that. The enabled flags can be set at any time, but registration lasts from onEnter to
// onExit, so the setters act at once only on a running layer. Events on a scripted layer go to the
// script engine. The colour layers combine their colour and opacity with the parent's, turn the
// result into corner colours through the virtual updateColor and draw one quad. The multiplexer
// keeps a list of layers and has one of them as its child at a time.
CCScriptEngineProtocol* scriptEngine() { return CCScriptEngineManager::sharedManager()->getScriptEngine(); }

} // namespace

CCLayer::CCLayer() {
    // The position places the layer's lower left corner, while scaling and rotation still pivot on
    // the anchor set below, the centre.
    m_bIgnoreAnchorPointForPosition = true;
    setAnchorPoint(CCPoint(0.5f, 0.5f));
}

// Gives up the references to the script handler entries that the register methods retained.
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
    // The layer covers the whole window. The call is virtual, so in a colour layer it already
    // writes the quad's vertices.
    setContentSize(director->getWinSize());
    m_bTouchEnabled = false;
    m_bAccelerometerEnabled = false;
    return true;
}

CCLayer* CCLayer::create() {
    return createInitialised<CCLayer>([&](CCLayer* layer) { return layer->init(); });
}

void CCLayer::registerWithTouchDispatcher() {
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    if (dispatcher == nullptr) {
        return;
    }
    // A script handler entry takes precedence over the layer's own touch mode and priority. Its
    // priority and swallowing apply only to the targeted form; the multi-touch form registers with
    // priority 0.
    if (m_pScriptTouchHandlerEntry) {
        if (m_pScriptTouchHandlerEntry->isMultiTouches()) {
            dispatcher->addStandardDelegate(this, 0);
        } else {
            dispatcher->addTargetedDelegate(this, m_pScriptTouchHandlerEntry->getPriority(),
                                            m_pScriptTouchHandlerEntry->getSwallowsTouches());
        }
        return;
    }
    addTouchDelegate(this, m_eTouchMode, m_nTouchPriority);
}

// Replaces any earlier entry but does not contact the dispatcher. The entry is read when the layer
// next registers, so set it before touch is enabled or the layer enters.
void CCLayer::registerScriptTouchHandler(int handler, bool isMultiTouches, int priority, bool swallowsTouches) {
    unregisterScriptTouchHandler();
    m_pScriptTouchHandlerEntry = CCTouchScriptHandlerEntry::create(handler, isMultiTouches, priority, swallowsTouches);
    // The entry comes from a create method and would be autoreleased; this reference keeps it
    // until it is unregistered.
    m_pScriptTouchHandlerEntry->retain();
}

// The macro also clears the pointer, so a second call does nothing and the next registration falls
// back to the layer's own mode and priority.
void CCLayer::unregisterScriptTouchHandler() { CC_SAFE_RELEASE_NULL(m_pScriptTouchHandlerEntry); }

// The script's result is passed back because ccTouchBegan uses it to decide whether the touch is
// taken.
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
    // Stored before the running test, so a layer that is not yet on stage registers later, in
    // onEnter.
    m_bTouchEnabled = enabled;
    if (!m_bRunning) {
        return;
    }
    if (enabled) {
        registerWithTouchDispatcher();
    } else {
        removeTouchDelegate(this);
    }
}

// The dispatcher is given the mode only at registration. The helper therefore gets setTouchEnabled
// as a callback, through which the layer can be taken off and registered again; setTouchPriority
// does the same.
void CCLayer::setTouchMode(ccTouchesMode mode) {
    changeTouchSetting(m_eTouchMode, mode, m_bTouchEnabled, [this](bool on) { setTouchEnabled(on); });
}

int CCLayer::getTouchMode() { return m_eTouchMode; }

void CCLayer::setTouchPriority(int priority) {
    changeTouchSetting(m_nTouchPriority, priority, m_bTouchEnabled, [this](bool on) { setTouchEnabled(on); });
}

int CCLayer::getTouchPriority() { return m_nTouchPriority; }

bool CCLayer::isAccelerometerEnabled() { return m_bAccelerometerEnabled; }

void CCLayer::setAccelerometerEnabled(bool enabled) {
    if (m_bAccelerometerEnabled == enabled) {
        return;
    }
    // Only the flag changes while the layer is off stage; onEnter sets the delegate from it.
    // Disabling on a running layer passes null, which clears the delegate for the whole program.
    m_bAccelerometerEnabled = enabled;
    if (m_bRunning) {
        setAccelerometerDelegate(enabled ? this : nullptr);
    }
}

// The interval is not stored. A call before the layer is enabled and running, or without an
// accelerometer, has no effect and must be repeated later.
void CCLayer::setAccelerometerInterval(double interval) {
    if (m_bAccelerometerEnabled && m_bRunning) {
        if (CCAccelerometer* accelerometer = CCDirector::sharedDirector()->getAccelerometer()) {
            accelerometer->setAccelerometerInterval(static_cast<float>(interval));
        }
    }
}

// Does nothing on a layer without a script type; a native subclass overrides it to receive the
// readings.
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

// Takes effect at once on a running layer; otherwise onEnter reads the flag.
void CCLayer::setKeypadEnabled(bool enabled) {
    if (m_bKeypadEnabled == enabled) {
        return;
    }
    m_bKeypadEnabled = enabled;
    if (m_bRunning) {
        setKeypadDelegate(this, enabled);
    }
}

void CCLayer::registerScriptKeypadHandler(int handler) {
    unregisterScriptKeypadHandler();
    m_pScriptKeypadHandlerEntry = CCScriptHandlerEntry::create(handler);
    m_pScriptKeypadHandlerEntry->retain();
}

void CCLayer::unregisterScriptKeypadHandler() { CC_SAFE_RELEASE_NULL(m_pScriptKeypadHandlerEntry); }

// A JavaScript layer receives the back key even without a registered handler, whereas the menu key
// needs the handler in every case.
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
    // The children enter inside this call, so this layer sets the single accelerometer delegate
    // after them and replaces one set by a child.
    CCNode::onEnter();
    if (m_bAccelerometerEnabled) {
        setAccelerometerDelegate(this);
    }
    if (m_bKeypadEnabled) {
        setKeypadDelegate(this, true);
    }
}

// Sets the delegate again because the onExit of an outgoing layer may have cleared it since
// onEnter. Here the children are told afterwards, so an enabled child layer ends up as the
// delegate.
void CCLayer::onEnterTransitionDidFinish() {
    if (m_bAccelerometerEnabled) {
        setAccelerometerDelegate(this);
    }
    CCNode::onEnterTransitionDidFinish();
}

// Undoes the registrations of onEnter but leaves the enabled flags set, so the layer registers
// again when it next enters.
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
    // Any nonzero script result becomes true, which for a targeted delegate claims the touch and
    // its later moved and ended events. A layer without a script type has to override this method
    // when it is registered as targeted.
    if (m_eScriptType != kScriptTypeNone) {
        return excuteScriptTouchHandler(CCTOUCHBEGAN, touch) != 0;
    }
    CCAssert(false, "Layer#ccTouchBegan override me");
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

// The callbacks taking a set serve standard, multi-touch registration. They return nothing, so a
// touch cannot be claimed here as in ccTouchBegan.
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

// ---- CCLayerRGBA ----

CCLayerRGBA::CCLayerRGBA() = default;

CCLayerRGBA::~CCLayerRGBA() = default;

CCLayerRGBA* CCLayerRGBA::create() {
    return createInitialised<CCLayerRGBA>([&](CCLayerRGBA* layer) { return layer->init(); });
}

// Starts opaque white with both cascades off, so children keep their own colour and opacity until
// a cascade is enabled.
bool CCLayerRGBA::init() {
    if (!CCLayer::init()) {
        return false;
    }
    _displayedOpacity = _realOpacity = 255;
    _displayedColor = _realColor = ccWHITE;
    setCascadeOpacityEnabled(false);
    setCascadeColorEnabled(false);
    return true;
}

// The real value is what was asked for, the displayed one what is shown. They are equal unless the
// cascade is on, when the parent's opacity is multiplied in. The cast gives null when there is no
// parent or it has no colour protocol, and inheritedOpacity receives that null.
void CCLayerRGBA::setOpacity(unsigned char opacity) {
    _displayedOpacity = _realOpacity = opacity;
    if (_cascadeOpacityEnabled) {
        updateDisplayedOpacity(inheritedOpacity(dynamic_cast<CCRGBAProtocol*>(m_pParent)));
    }
}

void CCLayerRGBA::updateDisplayedOpacity(unsigned char parentOpacity) {
    // Always computed from the real opacity, so repeated updates do not fade the layer further.
    // The fraction is cut off: 128 under a parent of 128 gives 64.25, stored as 64.
    _displayedOpacity = static_cast<unsigned char>(_realOpacity * parentOpacity / 255.0);
    // The child array may be null, so it is tested before the loop. Each child gets the already
    // combined value and can pass it on to its own children.
    if (_cascadeOpacityEnabled && m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            // A child without the colour protocol is skipped, and the update does not reach the
            // nodes below it either.
            if (auto* item = dynamic_cast<CCRGBAProtocol*>(m_pChildren->objectAtIndex(i))) {
                item->updateDisplayedOpacity(_displayedOpacity);
            }
        }
    }
}

// Follows the same scheme as setOpacity, with its own cascade flag, so colour can cascade while
// opacity does not.
void CCLayerRGBA::setColor(const ccColor3B& color) {
    _displayedColor = _realColor = color;
    if (_cascadeColorEnabled) {
        updateDisplayedColor(inheritedColor(dynamic_cast<CCRGBAProtocol*>(m_pParent)));
    }
}

// Each channel is scaled on its own: a red of 200 under a parent's red of 100 gives 78.4, stored
// as 78. A white parent leaves the colour unchanged.
void CCLayerRGBA::updateDisplayedColor(const ccColor3B& parentColor) {
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255.0);
    if (_cascadeColorEnabled && m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            if (auto* item = dynamic_cast<CCRGBAProtocol*>(m_pChildren->objectAtIndex(i))) {
                item->updateDisplayedColor(_displayedColor);
            }
        }
    }
}

// ---- CCLayerColor ----

CCLayerColor::CCLayerColor() {
    // Holds only until initWithColor, which sets its own pair of factors.
    m_tBlendFunc.src = GL_ONE;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
}

CCLayerColor::~CCLayerColor() = default;

CCLayerColor* CCLayerColor::create() {
    return createInitialised<CCLayerColor>([&](CCLayerColor* layer) { return layer->init(); });
}

CCLayerColor* CCLayerColor::create(const ccColor4B& color, GLfloat width, GLfloat height) {
    return createInitialised<CCLayerColor>(
        [&](CCLayerColor* layer) { return layer->initWithColor(color, width, height); });
}

CCLayerColor* CCLayerColor::create(const ccColor4B& color) {
    return createInitialised<CCLayerColor>([&](CCLayerColor* layer) { return layer->initWithColor(color); });
}

// Alpha 0 makes the layer invisible until a colour and an opacity are set.
bool CCLayerColor::init() {
    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    return initWithColor(ccc4(0, 0, 0, 0), size.width, size.height);
}

bool CCLayerColor::initWithColor(const ccColor4B& color, GLfloat width, GLfloat height) {
    // Calls CCLayer's init directly, past CCLayerRGBA's, so the real and displayed values are
    // filled in by hand below.
    if (!CCLayer::init()) {
        return false;
    }
    // Straight alpha until setBlendFunc says otherwise.
    m_tBlendFunc.src = GL_SRC_ALPHA;
    m_tBlendFunc.dst = GL_ONE_MINUS_SRC_ALPHA;
    _displayedColor.r = _realColor.r = color.r;
    _displayedColor.g = _realColor.g = color.g;
    _displayedColor.b = _realColor.b = color.b;
    _displayedOpacity = _realOpacity = color.a;
    // Clears the corners before the size is set, because setContentSize writes only the four
    // coordinates that differ from zero.
    for (ccVertex2F& vertex : m_pSquareVertices) {
        vertex = vertex2(0, 0);
    }
    // Reads the displayed colour and opacity, so it must follow the assignments above. Being
    // virtual, it runs the gradient's version on a gradient layer.
    updateColor();
    setContentSize(CCSize(width, height));
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionColor));
    return true;
}

bool CCLayerColor::initWithColor(const ccColor4B& color) {
    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    initWithColor(color, size.width, size.height);
    return true;
}

// Keeps the quad equal to the content size. The corners are 0 lower left, 1 lower right, 2 upper
// left and 3 upper right; the coordinates not written here stay zero.
void CCLayerColor::setContentSize(const CCSize& size) {
    m_pSquareVertices[1].x = size.width;
    m_pSquareVertices[3].x = size.width;
    m_pSquareVertices[2].y = size.height;
    m_pSquareVertices[3].y = size.height;
    CCLayerRGBA::setContentSize(size);
}

void CCLayerColor::changeWidthAndHeight(GLfloat width, GLfloat height) { setContentSize(CCSize(width, height)); }

void CCLayerColor::changeWidth(GLfloat width) { setContentSize(CCSize(width, m_obContentSize.height)); }

void CCLayerColor::changeHeight(GLfloat height) { setContentSize(CCSize(m_obContentSize.width, height)); }

void CCLayerColor::updateColor() {
    // Converts bytes to the 0 to 1 range for the shader, so 255 becomes 1 and 51 becomes 0.2. All
    // four corners get the same value, which fills the quad evenly.
    for (ccColor4F& corner : m_pSquareColors) {
        corner.r = _displayedColor.r / 255.0f;
        corner.g = _displayedColor.g / 255.0f;
        corner.b = _displayedColor.b / 255.0f;
        corner.a = _displayedOpacity / 255.0f;
    }
}

// The base class first settles the displayed colour, cascade included; the corner colours are then
// rebuilt from it. In the other order they would keep the old colour.
void CCLayerColor::setColor(const ccColor3B& color) {
    CCLayerRGBA::setColor(color);
    updateColor();
}

void CCLayerColor::setOpacity(unsigned char opacity) {
    CCLayerRGBA::setOpacity(opacity);
    updateColor();
}

void CCLayerColor::draw() {
    ccGLEnable(m_eGLServerState);
    CCGLProgram* program = getShaderProgram();
    CCAssert(program != nullptr, "No shader program set for this node");
    // The program has to be current before its uniforms are set, since they go to the program in
    // use.
    program->use();
    program->setUniformsForBuiltins();
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position | kCCVertexAttribFlag_Color);
    // Client-side arrays: no buffer may be bound while pointing at them.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The arrays are tightly packed, two floats per position and four per colour. Both use the
    // same corner order, so entry i of one belongs to entry i of the other.
    glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, m_pSquareVertices);
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_FLOAT, GL_FALSE, 0, m_pSquareColors);
    ccGLBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    // The strip forms the triangles 0-1-2 and 1-2-3, which share the diagonal and cover the
    // rectangle.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++g_uNumberOfDraws;
}

// ---- CCLayerGradient ----

CCLayerGradient::~CCLayerGradient() = default;

CCLayerGradient* CCLayerGradient::create() {
    return createInitialised<CCLayerGradient>([&](CCLayerGradient* layer) { return layer->init(); });
}

CCLayerGradient* CCLayerGradient::create(const ccColor4B& start, const ccColor4B& end) {
    return createInitialised<CCLayerGradient>([&](CCLayerGradient* layer) { return layer->initWithColor(start, end); });
}

CCLayerGradient* CCLayerGradient::create(const ccColor4B& start, const ccColor4B& end, const CCPoint& v) {
    return createInitialised<CCLayerGradient>(
        [&](CCLayerGradient* layer) { return layer->initWithColor(start, end, v); });
}

bool CCLayerGradient::init() { return initWithColor(ccc4(0, 0, 0, 255), ccc4(0, 0, 0, 255)); }

// The default direction points down, so the start colour lies along the top edge and the end
// colour along the bottom.
bool CCLayerGradient::initWithColor(const ccColor4B& start, const ccColor4B& end) {
    return initWithColor(start, end, CCPoint(0, -1));
}

bool CCLayerGradient::initWithColor(const ccColor4B& start, const ccColor4B& end, const CCPoint& v) {
    // The end colour, both opacities, the direction and the interpolation flag must be set before
    // the base init below, because that runs updateColor, which reads them.
    m_endColor.r = end.r;
    m_endColor.g = end.g;
    m_endColor.b = end.b;
    m_cEndOpacity = end.a;
    m_cStartOpacity = start.a;
    m_AlongVector = v;
    m_bCompressedInterpolation = true;
    // The start colour is kept as the layer's own colour, so setColor changes it later. Alpha is
    // passed as 255 because the start opacity is held separately and would otherwise be multiplied
    // in twice.
    return CCLayerColor::initWithColor(ccc4(start.r, start.g, start.b, 255));
}

void CCLayerGradient::updateColor() {
    // Fills the corners evenly first. With a zero direction vector the method stops after this,
    // leaving a plain fill in the start colour at the layer's opacity, and the division by h is
    // avoided.
    CCLayerColor::updateColor();
    const float h = std::sqrt(m_AlongVector.x * m_AlongVector.x + m_AlongVector.y * m_AlongVector.y);
    if (h == 0) {
        return;
    }
    const float c = std::sqrt(2.0f);
    CCPoint u(m_AlongVector.x / h, m_AlongVector.y / h);
    // Stretches the direction so that the corners reach the full start and end colours. For (0,
    // -1) it becomes (0, -1.414), giving weights of 0 and 1; without it the weights are about
    // 0.146 and 0.854, so neither pure colour appears.
    if (m_bCompressedInterpolation) {
        const float h2 = 1 / (std::fabs(u.x) + std::fabs(u.y));
        u = CCPoint(u.x * (h2 * c), u.y * (h2 * c));
    }
    // The layer's opacity scales both ends: a start opacity of 128 in a layer of opacity 128 gives
    // an alpha of about 0.25.
    const float opacityf = _displayedOpacity / 255.0f;
    const ccColor4F S = {_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                         m_cStartOpacity * opacityf / 255.0f};
    const ccColor4F E = {m_endColor.r / 255.0f, m_endColor.g / 255.0f, m_endColor.b / 255.0f,
                         m_cEndOpacity * opacityf / 255.0f};
    // The share of the start colour at each corner, in the vertex order of setContentSize. A
    // direction of (1, 0) with compression gives 1, 0, 1, 0: start colour on the left, end colour
    // on the right.
    const float t[4] = {
        (c + u.x + u.y) / (2.0f * c),
        (c - u.x + u.y) / (2.0f * c),
        (c + u.x - u.y) / (2.0f * c),
        (c - u.x - u.y) / (2.0f * c),
    };
    for (int i = 0; i < 4; ++i) {
        // Blends from the end colour at weight 0 to the start colour at weight 1. The values
        // between the corners come from the GPU's interpolation.
        m_pSquareColors[i].r = E.r + (S.r - E.r) * t[i];
        m_pSquareColors[i].g = E.g + (S.g - E.g) * t[i];
        m_pSquareColors[i].b = E.b + (S.b - E.b) * t[i];
        m_pSquareColors[i].a = E.a + (S.a - E.a) * t[i];
    }
}

void CCLayerGradient::setEndColor(const ccColor3B& color) {
    m_endColor = color;
    updateColor();
}

// Affects the start end alone; setOpacity fades the whole gradient, as it multiplies both ends.
void CCLayerGradient::setStartOpacity(unsigned char opacity) {
    m_cStartOpacity = opacity;
    updateColor();
}

void CCLayerGradient::setEndOpacity(unsigned char opacity) {
    m_cEndOpacity = opacity;
    updateColor();
}

void CCLayerGradient::setVector(const CCPoint& vector) {
    m_AlongVector = vector;
    updateColor();
}

void CCLayerGradient::setCompressedInterpolation(bool compress) {
    m_bCompressedInterpolation = compress;
    updateColor();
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
        // With the count at zero the array's own cleanup finds no objects, so the layers released
        // above are not released a second time.
        data->num = 0;
        m_pLayers->release();
        m_pLayers = nullptr;
    }
}

CCLayerMultiplex* CCLayerMultiplex::create() {
    return createInitialised<CCLayerMultiplex>([&](CCLayerMultiplex* multiplex) { return multiplex->init(); });
}

CCLayerMultiplex* CCLayerMultiplex::createWithArray(CCArray* layers) {
    return createInitialised<CCLayerMultiplex>(
        [&](CCLayerMultiplex* multiplex) { return multiplex->initWithArray(layers); });
}

// Needs at least one layer, since the first is shown at once.
bool CCLayerMultiplex::initWithArray(CCArray* layers) {
    if (!CCLayer::init()) {
        return false;
    }
    CCAssert(layers != nullptr && layers->count() > 0, "Invalid index. Out of bounds");
    // The layers are copied into an array of the multiplexer's own, so later changes to the
    // caller's array do not affect it. The array is autoreleased, hence the retain below.
    m_pLayers = CCArray::createWithCapacity(layers->capacity());
    m_pLayers->addObjectsFromArray(layers);
    m_pLayers->retain();
    m_nEnabledLayer = 0;
    addChild(static_cast<CCNode*>(m_pLayers->objectAtIndex(0)));
    return true;
}

// Only appends the layer; it is shown once switchTo is called with its index, which is the count
// before this call. The array must exist already, as it does after initWithArray.
void CCLayerMultiplex::addLayer(CCLayer* layer) {
    CCAssert(m_pLayers != nullptr, "");
    m_pLayers->addObject(layer);
}

// Tells a wrong index from an emptied slot: the first is a caller's error and asserts, the second
// is logged and refused. Both switch methods ask here before changing anything, so a refusal
// leaves the current layer showing.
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
    // The slot is null when the layer last shown was released from it, and then there is no child
    // to remove. The cleanup flag stops the removed layer's actions and timers, but the array's
    // reference keeps it for a later switch.
    if (CCObject* shown = m_pLayers->data->items[m_nEnabledLayer]) {
        removeChild(static_cast<CCNode*>(shown), true);
    }
    m_nEnabledLayer = n;
    addChild(static_cast<CCNode*>(m_pLayers->objectAtIndex(n)));
}

// Works like switchTo, but also gives up the array's reference to the layer being left, which
// cannot be shown from this multiplexer again.
void CCLayerMultiplex::switchToAndReleaseMe(unsigned int n) {
    if (!canShow(n)) {
        return;
    }
    if (CCObject* shown = m_pLayers->data->items[m_nEnabledLayer]) {
        removeChild(static_cast<CCNode*>(shown), true);
        // The slot is emptied rather than removed, so the indices of the other layers do not
        // shift. It is cleared before the release, so the array never holds a pointer to a
        // destroyed layer.
        m_pLayers->data->items[m_nEnabledLayer] = nullptr;
        shown->release();
    }
    // With n equal to the shown index, that slot has just been emptied. The index is still stored,
    // and a later switch finds null there and removes nothing.
    m_nEnabledLayer = n;
    // Releasing the shown layer's own slot leaves nothing to show.
    if (CCObject* next = m_pLayers->data->items[n]) {
        addChild(static_cast<CCNode*>(next));
    }
}

} // namespace engine
