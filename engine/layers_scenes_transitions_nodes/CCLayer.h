// CCLayer: the window-sized node that takes touches, accelerometer readings
// and the back and menu keys, registering with the dispatchers only while it
// runs and only for what is enabled; a scripted layer hands every event to the
// script engine. CCLayerMultiplex shows one of a list of layers at a time.
#pragma once

#include "base_nodes/CCNode.h"

#include <climits>
#include "keypad_dispatcher/CCKeypadDelegate.h"
#include "platform/CCAccelerometerDelegate.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"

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
