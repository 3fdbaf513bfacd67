// The touch, accelerometer and keypad switches a controller component
// inherits: each switch registers this object with the director's dispatcher
// for that input, or takes it out again. The callbacks do nothing; game code
// overrides them.
#pragma once

#include "keypad_dispatcher/CCKeypadDelegate.h"
#include "layers_scenes_transitions_nodes/CCLayer.h"
#include "platform/CCAccelerometerDelegate.h"
#include "touch_dispatcher/CCTouchDelegateProtocol.h"

namespace engine::extension {

class CCInputDelegate : public CCTouchDelegate, public CCAccelerometerDelegate, public CCKeypadDelegate {
protected:
    CCInputDelegate();

public:
    ~CCInputDelegate() override;

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;
    void ccTouchesBegan(CCSet* touches, CCEvent* event) override;
    void ccTouchesMoved(CCSet* touches, CCEvent* event) override;
    void ccTouchesEnded(CCSet* touches, CCEvent* event) override;
    void ccTouchesCancelled(CCSet* touches, CCEvent* event) override;
    void didAccelerate(CCAcceleration* acceleration) override;

    virtual bool isTouchEnabled();
    // Mode 0 (all at once): a standard delegate at priority 0; any other
    // mode: a targeted, swallowing delegate at the stored priority.
    virtual void setTouchEnabled(bool enabled);
    virtual bool isAccelerometerEnabled();
    virtual void setAccelerometerEnabled(bool enabled);
    virtual bool isKeypadEnabled();
    virtual void setKeypadEnabled(bool enabled);
    // Both re-register while touch is enabled.
    virtual void setTouchMode(ccTouchesMode mode);
    virtual int getTouchMode();
    virtual void setTouchPriority(int priority);
    virtual int getTouchPriority();

protected:
    bool m_bTouchEnabled = false;
    bool m_bAccelerometerEnabled = false;
    bool m_bKeypadEnabled = false;

private:
    int m_nTouchPriority = 0;
    ccTouchesMode m_eTouchMode = kCCTouchesAllAtOnce;
};

} // namespace engine::extension
