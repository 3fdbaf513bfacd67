// What the GL view hands the sets of touches of each phase to.
#pragma once

namespace engine {

class CCSet;
class CCEvent;

class EGLTouchDelegate {
public:
    virtual void touchesBegan(CCSet* touches, CCEvent* event) = 0;
    virtual void touchesMoved(CCSet* touches, CCEvent* event) = 0;
    virtual void touchesEnded(CCSet* touches, CCEvent* event) = 0;
    virtual void touchesCancelled(CCSet* touches, CCEvent* event) = 0;
    virtual ~EGLTouchDelegate() = default;
};

} // namespace engine
