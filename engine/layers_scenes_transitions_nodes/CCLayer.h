// CCLayer: the window-sized node that takes touches, accelerometer readings
// and the back and menu keys, registering with the dispatchers only while it
// runs and only for what is enabled; a scripted layer hands every event to the
// script engine. CCLayerRGBA adds a colour and an opacity; CCLayerColor and
// CCLayerGradient fill the layer; CCLayerMultiplex shows one of a list of
// layers at a time.
#pragma once

#include "CCProtocols.h"
#include "base_nodes/CCNode.h"
#include "ccTypes.h"
#include "keypad_dispatcher/CCKeypadDelegate.h"
#include "platform/CCAccelerometerDelegate.h"
#include "platform/CCGL.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"

#include <climits>

namespace engine {

class CCArray;
class CCScriptHandlerEntry;
class CCTouchScriptHandlerEntry;

typedef enum {
    kCCTouchesAllAtOnce,
    kCCTouchesOneByOne,
} ccTouchesMode;

class CCLayer : public CCNode, public CCTouchDelegate, public CCAccelerometerDelegate, public CCKeypadDelegate {
public:
    CCLayer();
    ~CCLayer() override;

    bool init() override;
    static CCLayer* create();

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;
    void ccTouchesBegan(CCSet* touches, CCEvent* event) override;
    void ccTouchesMoved(CCSet* touches, CCEvent* event) override;
    void ccTouchesEnded(CCSet* touches, CCEvent* event) override;
    void ccTouchesCancelled(CCSet* touches, CCEvent* event) override;
    void didAccelerate(CCAcceleration* acceleration) override;

    // A script entry's multi-touch flag decides the kind of registration;
    // standard registration always uses priority 0.
    virtual void registerWithTouchDispatcher();
    // Takes effect at the next registerWithTouchDispatcher.
    virtual void registerScriptTouchHandler(int handler, bool isMultiTouches = false, int priority = INT_MIN,
                                            bool swallowsTouches = false);
    virtual void unregisterScriptTouchHandler();

    virtual bool isTouchEnabled();
    virtual void setTouchEnabled(bool value);
    virtual void setTouchMode(ccTouchesMode mode);
    virtual int getTouchMode();
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority();

    virtual bool isAccelerometerEnabled();
    virtual void setAccelerometerEnabled(bool value);
    // Ignored unless enabled and running.
    virtual void setAccelerometerInterval(double interval);

    virtual bool isKeypadEnabled();
    virtual void setKeypadEnabled(bool value);
    // Reaches the script of any JavaScript layer; the menu key needs a
    // registered keypad handler.
    void keyBackClicked() override;
    void keyMenuClicked() override;

    void registerScriptKeypadHandler(int handler);
    void unregisterScriptKeypadHandler();
    void registerScriptAccelerateHandler(int handler);
    void unregisterScriptAccelerateHandler();

    CCTouchScriptHandlerEntry* getScriptTouchHandlerEntry() const { return m_pScriptTouchHandlerEntry; }
    CCScriptHandlerEntry* getScriptKeypadHandlerEntry() const { return m_pScriptKeypadHandlerEntry; }
    CCScriptHandlerEntry* getScriptAccelerateHandlerEntry() const { return m_pScriptAccelerateHandlerEntry; }

    int excuteScriptTouchHandler(int eventType, CCTouch* touch);
    int excuteScriptTouchHandler(int eventType, CCSet* touches);

protected:
    bool m_bTouchEnabled = false;
    bool m_bAccelerometerEnabled = false;
    bool m_bKeypadEnabled = false;

private:
    CCTouchScriptHandlerEntry* m_pScriptTouchHandlerEntry = nullptr;
    CCScriptHandlerEntry* m_pScriptKeypadHandlerEntry = nullptr;
    CCScriptHandlerEntry* m_pScriptAccelerateHandlerEntry = nullptr;
    int m_nTouchPriority = 0;
    ccTouchesMode m_eTouchMode = kCCTouchesAllAtOnce;
};

// A layer with a colour and an opacity that can cascade to its children.
class CCLayerRGBA : public CCLayer, public CCRGBAProtocol {
public:
    CCLayerRGBA();
    ~CCLayerRGBA() override;

    bool init() override;
    static CCLayerRGBA* create();

    unsigned char getOpacity() override { return _realOpacity; }
    unsigned char getDisplayedOpacity() override { return _displayedOpacity; }
    void setOpacity(unsigned char opacity) override;
    void updateDisplayedOpacity(unsigned char parentOpacity) override;
    bool isCascadeOpacityEnabled() override { return _cascadeOpacityEnabled; }
    void setCascadeOpacityEnabled(bool enabled) override { _cascadeOpacityEnabled = enabled; }

    const ccColor3B& getColor() override { return _realColor; }
    const ccColor3B& getDisplayedColor() override { return _displayedColor; }
    void setColor(const ccColor3B& color) override;
    void updateDisplayedColor(const ccColor3B& parentColor) override;
    bool isCascadeColorEnabled() override { return _cascadeColorEnabled; }
    void setCascadeColorEnabled(bool enabled) override { _cascadeColorEnabled = enabled; }

    void setOpacityModifyRGB(bool) override {}
    bool isOpacityModifyRGB() override { return false; }

protected:
    unsigned char _displayedOpacity = 255;
    unsigned char _realOpacity = 255;
    ccColor3B _displayedColor = {255, 255, 255};
    ccColor3B _realColor = {255, 255, 255};
    bool _cascadeOpacityEnabled = false;
    bool _cascadeColorEnabled = false;
};

// Fills its rectangle with one colour and opacity: one quad of four coloured
// corners. The corner colours change only in updateColor, not on a cascade.
class CCLayerColor : public CCLayerRGBA, public CCBlendProtocol {
public:
    CCLayerColor();
    ~CCLayerColor() override;

    bool init() override;
    static CCLayerColor* create();
    static CCLayerColor* create(const ccColor4B& color, GLfloat width, GLfloat height);
    static CCLayerColor* create(const ccColor4B& color);

    void setContentSize(const CCSize& size) override;
    void draw() override;
    void setOpacity(unsigned char opacity) override;
    void setColor(const ccColor3B& color) override;

    virtual bool initWithColor(const ccColor4B& color, GLfloat width, GLfloat height);
    virtual bool initWithColor(const ccColor4B& color);
    ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc) override { m_tBlendFunc = blendFunc; }

    void changeWidthAndHeight(GLfloat width, GLfloat height);
    void changeWidth(GLfloat width);
    void changeHeight(GLfloat height);

    const ccVertex2F* getSquareVertices() const { return m_pSquareVertices; }
    const ccColor4F* getSquareColors() const { return m_pSquareColors; }

protected:
    virtual void updateColor();

    ccVertex2F m_pSquareVertices[4] = {};
    ccColor4F m_pSquareColors[4] = {};
    ccBlendFunc m_tBlendFunc;
};

// A colour layer whose corners blend from a start colour and opacity to an
// end colour and opacity along a direction vector.
class CCLayerGradient : public CCLayerColor {
public:
    CCLayerGradient() = default;
    ~CCLayerGradient() override;

    static CCLayerGradient* create();
    static CCLayerGradient* create(const ccColor4B& start, const ccColor4B& end);
    static CCLayerGradient* create(const ccColor4B& start, const ccColor4B& end, const CCPoint& v);

    bool init() override;
    virtual bool initWithColor(const ccColor4B& start, const ccColor4B& end);
    virtual bool initWithColor(const ccColor4B& start, const ccColor4B& end, const CCPoint& v);
    using CCLayerColor::initWithColor;

    virtual const ccColor3B& getStartColor() { return _realColor; }
    virtual void setStartColor(const ccColor3B& color) { setColor(color); }
    virtual const ccColor3B& getEndColor() { return m_endColor; }
    virtual void setEndColor(const ccColor3B& color);
    virtual unsigned char getStartOpacity() { return m_cStartOpacity; }
    virtual void setStartOpacity(unsigned char opacity);
    virtual unsigned char getEndOpacity() { return m_cEndOpacity; }
    virtual void setEndOpacity(unsigned char opacity);
    virtual const CCPoint& getVector() { return m_AlongVector; }
    virtual void setVector(const CCPoint& vector);
    // Stretches the gradient so the corners reach the pure start and end.
    virtual void setCompressedInterpolation(bool compress);
    virtual bool isCompressedInterpolation() { return m_bCompressedInterpolation; }

protected:
    void updateColor() override;

    ccColor3B m_endColor = {0, 0, 0};
    unsigned char m_cStartOpacity = 0;
    unsigned char m_cEndOpacity = 0;
    CCPoint m_AlongVector;
    bool m_bCompressedInterpolation = false;
};

// Holds a list of layers and shows exactly one of them as its child.
class CCLayerMultiplex : public CCLayer {
public:
    CCLayerMultiplex() = default;
    ~CCLayerMultiplex() override;

    static CCLayerMultiplex* create();
    static CCLayerMultiplex* createWithArray(CCArray* layers);

    // Precondition: the list is not empty.
    bool initWithArray(CCArray* layers);
    // Precondition: initialised.
    void addLayer(CCLayer* layer);
    // Precondition: n is below the number of layers. The shown layer leaves
    // with cleanup. Asking for a slot emptied by switchToAndReleaseMe logs
    // and changes nothing.
    void switchTo(unsigned int n);
    // As switchTo, and the shown layer's slot is emptied (released).
    void switchToAndReleaseMe(unsigned int n);

protected:
    unsigned int m_nEnabledLayer = 0;
    CCArray* m_pLayers = nullptr;

private:
    bool canShow(unsigned int n);
};

} // namespace engine
