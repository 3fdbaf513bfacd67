// Shared pieces of the control tests: a running root node on the director's
// touch dispatcher, real touches at window points (GL coordinates, origin
// bottom-left), a target that records the events it is sent, and small
// single-colour sprites.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "GUI/CCControlExtension/CCControl.h"
#include "actions/CCActionManager.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCSet.h"
#include "platform/linux/CCEGLView.h"
#include "sprite_nodes/CCSprite.h"
#include "touch_dispatcher/CCTouch.h"
#include "touch_dispatcher/CCTouchDispatcher.h"
#include "unit/sprite_nodes/SpriteTestSupport.h"

namespace engine::test {

// Records (event bit, sender) of every event a control sends it.
class EventRecorder : public CCObject {
public:
    void onEvent(CCObject* sender, extension::CCControlEvent event) {
        events.push_back(event);
        senders.push_back(sender);
    }
    void listenTo(extension::CCControl* control, extension::CCControlEvent mask) {
        control->addTargetWithActionForControlEvents(this, cccontrol_selector(EventRecorder::onEvent), mask);
    }
    std::vector<extension::CCControlEvent> events;
    std::vector<CCObject*> senders;
};

// All nine event bits.
inline constexpr extension::CCControlEvent kAllControlEvents = 0x1FF;

class ControlTouchTest : public SpriteBundleRenderTest {
protected:
    void SetUp() override {
        SpriteBundleRenderTest::SetUp();
        captureStdout([&] { director->setOpenGLView(view); });
        director->setProjection(kCCDirectorProjection2D);
        win = director->getWinSize();
        dispatcher = director->getTouchDispatcher();
        dispatcher->setDispatchEvents(true);
        root = CCNode::create();
        root->retain();
    }
    void TearDown() override {
        if (root->isRunning()) {
            root->onExit();
        }
        root->release();
        // Actions started on nodes that never ran hold them until their
        // manager lets go: stop them, and let one pass drain the pool.
        director->getActionManager()->removeAllActions();
        frame();
        SpriteBundleRenderTest::TearDown();
    }
    // Adds the node to the root and lets the root run, so touch-enabled
    // controls register with the dispatcher.
    void run(CCNode* node) {
        root->addChild(node);
        if (!root->isRunning()) {
            root->onEnter();
        }
    }
    // phase 0 began, 1 moved, 2 ended, 3 cancelled; (x, y) a GL point.
    void touch(int phase, float x, float y, int id = 1) {
        CCTouch*& t = touches[id];
        if (t == nullptr) {
            t = new CCTouch();
            t->autorelease();
        }
        t->setTouchInfo(id, x, win.height - y);
        CCSet* set = CCSet::create();
        set->addObject(t);
        switch (phase) {
        case 0: dispatcher->touchesBegan(set, nullptr); break;
        case 1: dispatcher->touchesMoved(set, nullptr); break;
        case 2: dispatcher->touchesEnded(set, nullptr); break;
        default: dispatcher->touchesCancelled(set, nullptr); break;
        }
        if (phase >= 2) {
            touches.erase(id);
        }
    }
    // An autoreleased sprite of one colour, w x h.
    static CCSprite* block(int w, int h, Pixel colour) {
        return CCSprite::createWithTexture(textureFromPixels(w, h, [colour](int, int) { return colour; }));
    }

    CCSize win;
    CCTouchDispatcher* dispatcher = nullptr;
    CCNode* root = nullptr;
    std::map<int, CCTouch*> touches;
};

} // namespace engine::test
