// Playing an animation: its time lines, the completion check and the finish
// callback. The check runs on the scheduler, which holds the object while it
// is scheduled, so an animation dropped by its manager while playing still
// ends cleanly.
#include "Studio/Action/CCActionObject.h"

#include "CCDirector.h"
#include "CCScheduler.h"
#include "Studio/Action/CCActionNode.h"
#include "Studio/Json/DictionaryHelper.h"
#include "actions/CCActionInstant.h"
#include "cocoa/CCArray.h"
#include "support/Retained.h"

#include <algorithm>
#include <cstdint>

namespace engine::extension {

namespace {
using DH = DictionaryHelper;

ActionNode* nodeAt(CCArray* nodes, unsigned int index) { return static_cast<ActionNode*>(nodes->objectAtIndex(index)); }
} // namespace

ActionObject::ActionObject() {
    m_ActionNodeList = CCArray::create();
    m_ActionNodeList->retain();
    m_pScheduler = CCDirector::sharedDirector()->getScheduler();
    CC_SAFE_RETAIN(m_pScheduler);
}

ActionObject::~ActionObject() {
    // The scheduler holds this object while the check is scheduled, so it is
    // no longer scheduled here.
    CC_SAFE_RELEASE(m_CallBack);
    CC_SAFE_RELEASE(m_ActionNodeList);
    CC_SAFE_RELEASE(m_pScheduler);
}

void ActionObject::setUnitTime(float fTime) {
    m_fUnitTime = fTime;
    for (unsigned int i = 0; i < m_ActionNodeList->count(); ++i) {
        nodeAt(m_ActionNodeList, i)->setUnitTime(m_fUnitTime);
    }
}

void ActionObject::initWithDictionary(const rapidjson::Value& dic, CCObject* root) {
    setName(DH::getStringValue_json(dic, "name", nullptr));
    setLoop(DH::getBooleanValue_json(dic, "loop", false));
    setUnitTime(DH::getFloatValue_json(dic, "unittime", 0.0f));
    const int nodeCount = DH::getArrayCount_json(dic, "actionnodelist", 0);
    int64_t longest = 0;
    for (int i = 0; i < nodeCount; ++i) {
        auto* node = new ActionNode();
        node->autorelease();
        node->initWithDictionary(DH::getDictionaryFromArray_json(dic, "actionnodelist", i), root);
        node->setUnitTime(getUnitTime());
        m_ActionNodeList->addObject(node);
        longest = std::max(longest, static_cast<int64_t>(node->getLastFrameIndex()) - node->getFirstFrameIndex());
    }
    m_fTotalTime = static_cast<float>(longest) * m_fUnitTime;
}

void ActionObject::addActionNode(ActionNode* node) {
    if (node == nullptr) {
        return; // ignored: a null node is not added
    }
    m_ActionNodeList->addObject(node);
    node->setUnitTime(m_fUnitTime);
}

std::vector<int> ActionObject::tagsWithoutWidget() const {
    std::vector<int> tags;
    for (unsigned int i = 0; i < m_ActionNodeList->count(); ++i) {
        auto* node = static_cast<ActionNode*>(m_ActionNodeList->objectAtIndex(i));
        if (node->getActionNode() == nullptr) {
            tags.push_back(node->getActionTag());
        }
    }
    return tags;
}

void ActionObject::removeActionNode(ActionNode* node) {
    if (node == nullptr) {
        return; // ignored: a null node removes nothing
    }
    m_ActionNodeList->removeObject(node);
}

void ActionObject::play() {
    stop();
    m_CurrentTime = 0;
    for (unsigned int i = 0; i < m_ActionNodeList->count(); ++i) {
        nodeAt(m_ActionNodeList, i)->updateActionToTimeLine(0);
    }
    for (unsigned int i = 0; i < m_ActionNodeList->count(); ++i) {
        nodeAt(m_ActionNodeList, i)->playAction();
    }
    if (m_pScheduler != nullptr) {
        if (m_loop) {
            m_pScheduler->scheduleSelector(schedule_selector(ActionObject::simulationActionUpdate), this, 0.0f,
                                           kCCRepeatForever, 0.0f, false);
        } else {
            m_pScheduler->scheduleSelector(schedule_selector(ActionObject::simulationActionUpdate), this, 0.0f, false);
        }
    }
    m_bPlaying = true;
}

void ActionObject::play(CCCallFunc* func) {
    play();
    setCallback(func);
}

void ActionObject::setCallback(CCCallFunc* func) { assignRetained(m_CallBack, func); }

void ActionObject::pause() { m_bPause = true; }

void ActionObject::stop() {
    for (unsigned int i = 0; i < m_ActionNodeList->count(); ++i) {
        nodeAt(m_ActionNodeList, i)->stopAction();
    }
    if (m_pScheduler != nullptr) {
        m_pScheduler->unscheduleSelector(schedule_selector(ActionObject::simulationActionUpdate), this);
    }
    m_bPause = false;
    m_bPlaying = false;
}

void ActionObject::updateToFrameByTime(float fTime) {
    m_CurrentTime = fTime;
    for (unsigned int i = 0; i < m_ActionNodeList->count(); ++i) {
        nodeAt(m_ActionNodeList, i)->updateActionToTimeLine(fTime);
    }
}

void ActionObject::simulationActionUpdate(float dt) {
    (void)dt;
    for (unsigned int i = 0; i < m_ActionNodeList->count(); ++i) {
        if (!nodeAt(m_ActionNodeList, i)->isActionDoneOnce()) {
            return;
        }
    }
    // The callback may drop this animation (release the manager's lists) or
    // replace the callback: both stay alive until it returns.
    retain();
    CCCallFunc* callback = m_CallBack;
    CC_SAFE_RETAIN(callback);
    if (!m_loop) {
        // Finished: the callback runs once, not on every frame after.
        m_pScheduler->unscheduleSelector(schedule_selector(ActionObject::simulationActionUpdate), this);
        m_bPlaying = false;
    }
    if (callback != nullptr) {
        callback->execute();
    }
    // A loop plays again, unless its callback stopped it.
    if (m_loop && m_bPlaying) {
        play();
    }
    CC_SAFE_RELEASE(callback);
    release();
}

} // namespace engine::extension
