// The interface of touch receivers. Targeted delegates get one touch at a time
// and claim it by answering true in the began phase; standard delegates get
// the whole set of a phase. An implementation must also be a CCObject: the
// dispatcher's handler retains it through that base.
#pragma once

namespace engine {

class CCTouch;
class CCEvent;
class CCSet;

class CCTouchDelegate {
public:
    CCTouchDelegate() = default;
    virtual ~CCTouchDelegate() = default;

    virtual bool ccTouchBegan(CCTouch* touch, CCEvent* event) {
        (void)touch;
        (void)event;
        return false;
    }
    virtual void ccTouchMoved(CCTouch* touch, CCEvent* event) {
        (void)touch;
        (void)event;
    }
    virtual void ccTouchEnded(CCTouch* touch, CCEvent* event) {
        (void)touch;
        (void)event;
    }
    virtual void ccTouchCancelled(CCTouch* touch, CCEvent* event) {
        (void)touch;
        (void)event;
    }

    virtual void ccTouchesBegan(CCSet* touches, CCEvent* event) {
        (void)touches;
        (void)event;
    }
    virtual void ccTouchesMoved(CCSet* touches, CCEvent* event) {
        (void)touches;
        (void)event;
    }
    virtual void ccTouchesEnded(CCSet* touches, CCEvent* event) {
        (void)touches;
        (void)event;
    }
    virtual void ccTouchesCancelled(CCSet* touches, CCEvent* event) {
        (void)touches;
        (void)event;
    }
};

class CCTargetedTouchDelegate : public CCTouchDelegate {};
class CCStandardTouchDelegate : public CCTouchDelegate {};

} // namespace engine
