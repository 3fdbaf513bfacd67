// ActionNode: the time line of one widget in a studio animation. Its key
// frames sit in five lists by kind (move, scale, rotation, tint, fade); each
// list becomes a sequence that jumps to its first frame and then moves frame
// to frame, and the sequences run side by side as one spawn on the widget.
// The widget is the one the root's tree holds under the node's action tag;
// it is held weakly, so a node outliving its widget tree animates nothing
// and counts as done.
#pragma once

#include "Studio/Json/RapidJson.h"
#include "base_nodes/NodeWeakRef.h"
#include "cocoa/CCObject.h"

namespace engine {
class CCAction;
class CCArray;
class CCNode;
class CCSpawn;
} // namespace engine
namespace engine::ui {
class Widget;
}

namespace engine::extension {

class ActionFrame;

class ActionNode : public CCObject {
public:
    ActionNode();
    ~ActionNode() override;

    // Sets the widget to its state at time t on the time line; true when the
    // last kind's list has a frame at t or spans it.
    virtual bool updateActionToTimeLine(float fTime);
    // Runs the spawn on the widget as a new one-step sequence.
    virtual void playAction();
    virtual void stopAction();
    // The node's action tag and key frames from one "actionnodelist" element,
    // then its widget from root.
    virtual void initWithDictionary(const rapidjson::Value& dic, CCObject* root);
    // True without an action or a widget, else whether the action is done.
    virtual bool isActionDoneOnce();
    // The animated widget as a node; null when there is none (or it is gone).
    virtual CCNode* getActionNode();
    // Rebuilds the spawn from the frame lists; null without a widget.
    virtual CCSpawn* refreshActionProperty();
    virtual void runAction();
    // The widget root holds under the action tag (root itself or the first
    // match, depth first); none when root is no widget or nothing matches.
    virtual void initActionNodeFromRoot(CCObject* root);
    // Puts the widget at delayTime (a fraction) of destFrame's action from
    // srcFrame over duration, at once.
    virtual void easingToFrame(float duration, float delayTime, ActionFrame* srcFrame, ActionFrame* destFrame);

    // Stores the time per frame and rebuilds the spawn.
    void setUnitTime(float fTime);
    float getUnitTime() const { return m_fUnitTime; }
    int getActionTag() const { return m_ActionTag; }
    // The kind's key frames, in file order (0 move .. 4 fade); null for
    // another index.
    CCArray* getFrameList(int frameType) const;
    // The smallest first and largest last frame index over the lists; 0
    // when every list is empty.
    int getFirstFrameIndex();
    int getLastFrameIndex();

private:
    float m_fUnitTime = 0.1f;
    int m_ActionTag = 0;
    NodeWeakRef<ui::Widget> m_Object;
    CCSpawn* m_actionSpawn = nullptr;
    CCAction* m_action = nullptr;
    CCArray* m_FrameArray = nullptr;
    int m_FrameArrayNum = 5;
};

} // namespace engine::extension
