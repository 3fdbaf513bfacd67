/*
 * Keeps a tree of nodes and carries life cycle events, drawing and coordinate conversion through
 * it. Adding a child to a running node makes it enter at once, and removing it makes it exit and,
 * if asked, clean up; entering and leaving also resume and pause the node's scheduled callbacks
 * and actions. Property setters only mark the cached matrices dirty, and these are rebuilt when a
 * visit or conversion next asks for them. Child order is handled just as lazily: adds and reorders
 * set a flag, and the next visit sorts before it draws.
 */
#include "base_nodes/CCNode.h"

#include "CCCamera.h"
#include "CCDirector.h"
#include "CCScheduler.h"
#include "actions/CCAction.h"
#include "actions/CCActionManager.h"
#include "base_nodes/GridCapture.h"
#include "base_nodes/NodeLoops.h"
#include "base_nodes/NodeWeakRef.h"
#include "base_nodes/component/CCComponentContainer.h"
#include "cocoa/CCArray.h"
#include "effects/CCGrid.h"
#include "kazmath/GL/matrix.h"
#include "platform/CCCommon.h"
#include "support/Angles.h"
#include "support/TransformUtils.h"
#include "touch_dispatcher/CCTouch.h"

#include "shaders/CCGLProgram.h"
#include "support/Create.h"

#include <cmath>

namespace engine {

namespace {
// Every node added or reordered takes the next value; the first child ever
// added gets 1.
int s_globalOrderOfArrival = 1;

} // namespace

// Returns the value the next added or reordered child will get, without using it up.
int CCNode::globalOrderOfArrival() { return s_globalOrderOfArrival; }

// Both matrices start out dirty, so they are built on first use. The action manager and scheduler
// come from the director and are retained, because the destructor and the setters release them.
CCNode::CCNode()
    : m_bRunning(false), m_bTransformDirty(true), m_bInverseDirty(true), m_bAdditionalTransformDirty(false),
      m_bVisible(true), m_bIgnoreAnchorPointForPosition(false), m_bReorderChildDirty(false), m_fRotationX(0),
      m_fRotationY(0), m_fScaleX(1), m_fScaleY(1), m_fVertexZ(0), m_fSkewX(0), m_fSkewY(0), m_pChildren(nullptr),
      m_pParent(nullptr), m_sTransform(CCAffineTransformMakeIdentity()),
      m_sAdditionalTransform(CCAffineTransformMakeIdentity()), m_sInverse(CCAffineTransformMakeIdentity()),
      m_pCamera(nullptr), m_pGrid(nullptr), m_nZOrder(0), m_nTag(kCCNodeTagInvalid), m_pUserData(nullptr),
      m_pUserObject(nullptr), m_pShaderProgram(nullptr), m_eGLServerState(ccGLServerState(0)), m_uOrderOfArrival(0),
      m_pScheduler(nullptr), m_pActionManager(nullptr), m_nScriptHandler(0), m_nUpdateScriptHandler(0),
      m_eScriptType(kScriptTypeNone), m_pComponentContainer(nullptr) {
    CCDirector* director = CCDirector::sharedDirector();
    m_pActionManager = director->getActionManager();
    m_pActionManager->retain();
    m_pScheduler = director->getScheduler();
    m_pScheduler->retain();

    // Taken once: a node made before a script engine is installed never
    // sends node events.
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    m_eScriptType = engine ? engine->getScriptType() : kScriptTypeNone;
    m_pComponentContainer = new CCComponentContainer(this);
}

// The order matters: weak references and script handlers go first, then components, then the
// retained helpers, and the children last.
CCNode::~CCNode() {
    // Weak holders read null from here on.
    NodeWeakRefBase::clearReferencesTo(this);
    unregisterScriptHandler();
    if (m_nUpdateScriptHandler) {
        CCScriptEngineManager::sharedManager()->getScriptEngine()->removeScriptHandler(m_nUpdateScriptHandler);
        m_nUpdateScriptHandler = 0;
    }
    // The components go first: their removal unschedules this node's update
    // through the scheduler, which must still be held.
    m_pComponentContainer->removeAll();
    CC_SAFE_DELETE(m_pComponentContainer);

    CC_SAFE_RELEASE(m_pActionManager);
    CC_SAFE_RELEASE(m_pScheduler);
    CC_SAFE_RELEASE(m_pCamera);
    CC_SAFE_RELEASE(m_pGrid);
    CC_SAFE_RELEASE(m_pShaderProgram);
    CC_SAFE_RELEASE(m_pUserObject);
    CC_SAFE_RELEASE(m_pBindingsHolder);

    // Children are neither exited nor cleaned up here; they only lose us.
    if (m_pChildren && m_pChildren->count() > 0) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            if (auto* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i))) {
                // A child retained elsewhere outlives this node, and would be left pointing at a
                // destroyed parent.
                child->m_pParent = nullptr;
            }
        }
    }
    CC_SAFE_RELEASE(m_pChildren);
}

CCNode* CCNode::create() {
    return createInitialised<CCNode>([&](CCNode* node) { return node->init(); });
}

bool CCNode::init() { return true; }

void CCNode::markTransformDirty() { m_bTransformDirty = m_bInverseDirty = true; }

// --- Properties ----------------------------------------------------------------

void CCNode::_setZOrder(int z) { m_nZOrder = z; }

// With a parent, the node also gets a new arrival number, so it moves after its siblings of equal
// z order even when z is unchanged. reorderChild uses _setZOrder, so the two do not call each
// other without end.
void CCNode::setZOrder(int z) {
    _setZOrder(z);
    if (m_pParent) {
        m_pParent->reorderChild(this, z);
    }
}

void CCNode::setScaleX(float scaleX) {
    m_fScaleX = scaleX;
    markTransformDirty();
}

void CCNode::setScaleY(float scaleY) {
    m_fScaleY = scaleY;
    markTransformDirty();
}

void CCNode::setScale(float scale) {
    m_fScaleX = m_fScaleY = scale;
    markTransformDirty();
}

void CCNode::setScale(float scaleX, float scaleY) {
    m_fScaleX = scaleX;
    m_fScaleY = scaleY;
    markTransformDirty();
}

// Has an answer only while both axes match. Read getScaleX and getScaleY's underlying values
// separately after scaling the axes differently.
float CCNode::getScale() const {
    CCAssert(m_fScaleX == m_fScaleY, "CCNode#scale. ScaleX != ScaleY. Don't know which one to return");
    return m_fScaleX;
}

void CCNode::setPosition(const CCPoint& position) {
    m_obPosition = position;
    markTransformDirty();
}

void CCNode::setPosition(float x, float y) { setPosition(CCPoint(x, y)); }

void CCNode::getPosition(float* x, float* y) const {
    *x = m_obPosition.x;
    *y = m_obPosition.y;
}

void CCNode::setPositionX(float x) { setPosition(CCPoint(x, m_obPosition.y)); }

void CCNode::setPositionY(float y) { setPosition(CCPoint(m_obPosition.x, y)); }

void CCNode::setSkewX(float skewX) {
    m_fSkewX = skewX;
    markTransformDirty();
}

void CCNode::setSkewY(float skewY) {
    m_fSkewY = skewY;
    markTransformDirty();
}

// The anchor is a fraction of the content size, while the transform needs it in points: (0.5, 0.5)
// on a 200 by 100 node gives (100, 50). An unchanged anchor returns early and keeps the cached
// matrices.
void CCNode::setAnchorPoint(const CCPoint& point) {
    if (point.equals(m_obAnchorPoint)) {
        return;
    }
    m_obAnchorPoint = point;
    m_obAnchorPointInPoints =
        CCPoint(m_obContentSize.width * m_obAnchorPoint.x, m_obContentSize.height * m_obAnchorPoint.y);
    markTransformDirty();
}

void CCNode::setContentSize(const CCSize& size) {
    if (size.equals(m_obContentSize)) {
        return;
    }
    m_obContentSize = size;
    // The anchor in points depends on the size too, so it has to be worked out again here, or the
    // node would turn and scale about its old anchor.
    m_obAnchorPointInPoints =
        CCPoint(m_obContentSize.width * m_obAnchorPoint.x, m_obContentSize.height * m_obAnchorPoint.y);
    markTransformDirty();
}

void CCNode::setRotation(float rotation) {
    m_fRotationX = m_fRotationY = rotation;
    markTransformDirty();
}

float CCNode::getRotation() const {
    CCAssert(m_fRotationX == m_fRotationY, "CCNode#rotation. RotationX != RotationY. Don't know which one to return");
    return m_fRotationX;
}

void CCNode::setRotationX(float rotationX) {
    m_fRotationX = rotationX;
    markTransformDirty();
}

void CCNode::setRotationY(float rotationY) {
    m_fRotationY = rotationY;
    markTransformDirty();
}

void CCNode::ignoreAnchorPointForPosition(bool ignore) {
    if (ignore != m_bIgnoreAnchorPointForPosition) {
        m_bIgnoreAnchorPointForPosition = ignore;
        markTransformDirty();
    }
}

void CCNode::setUserObject(CCObject* userObject) {
    // Retained before the old object is released, so that setting the object already held cannot
    // destroy it. The other retaining setters keep the same order.
    CC_SAFE_RETAIN(userObject);
    CC_SAFE_RELEASE(m_pUserObject);
    m_pUserObject = userObject;
}

void CCNode::setBindingsHolder(CCObject* holder) {
    CC_SAFE_RETAIN(holder);
    CC_SAFE_RELEASE(m_pBindingsHolder);
    m_pBindingsHolder = holder;
}

void CCNode::setGrid(CCGridBase* grid) {
    CC_SAFE_RETAIN(grid);
    CC_SAFE_RELEASE(m_pGrid);
    m_pGrid = grid;
}

// visitDrawing and transform both ask here, so they agree on whether the node is drawn through its
// grid and on who applies the camera.
CCGridBase* CCNode::drawingGrid() const {
    return m_pGrid && m_pGrid->isActive() && m_pGrid->isDrawable() ? m_pGrid : nullptr;
}

void CCNode::setShaderProgram(CCGLProgram* shaderProgram) {
    CC_SAFE_RETAIN(shaderProgram);
    CC_SAFE_RELEASE(m_pShaderProgram);
    m_pShaderProgram = shaderProgram;
}

// The camera is made on first request, so merely calling this gives the node one, which transform
// then applies. The node owns it and the caller must not release it.
CCCamera* CCNode::getCamera() {
    if (!m_pCamera) {
        m_pCamera = new CCCamera();
    }
    return m_pCamera;
}

unsigned int CCNode::getChildrenCount() const { return m_pChildren ? m_pChildren->count() : 0; }

// --- Children ------------------------------------------------------------------

void CCNode::childrenAlloc() {
    m_pChildren = CCArray::createWithCapacity(4);
    // The array comes back autoreleased, so without this retain it would be gone once the pool is
    // drained.
    m_pChildren->retain();
}

// Searches direct children only. If several share the tag, the first in array order wins, and that
// order can change when the children are sorted.
CCNode* CCNode::getChildByTag(int tag) {
    CCAssert(tag != kCCNodeTagInvalid, "Invalid tag");
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            auto* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
            if (child && child->m_nTag == tag) {
                return child;
            }
        }
    }
    return nullptr;
}

void CCNode::addChild(CCNode* child, int zOrder, int tag) {
    CCAssert(child != nullptr, "Argument must be non-nil");
    CCAssert(child->m_pParent == nullptr, "child already added. It can't be added again");
    // A child that already has this node somewhere beneath it would close a loop, and the
    // recursive walks over the tree would never end.
    CCAssert(!nodeReaches(child, this),
             nodeLoopLine(this, child, "addChild", "child", "parent", "the child is not added").c_str());
    if (!m_pChildren) {
        childrenAlloc();
    }
    insertChild(child, zOrder);
    child->m_nTag = tag;
    // Parent, tag and arrival number are all in place before the child enters, so its handlers see
    // a complete tree.
    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    // If this node is not running, nothing more happens now: the child enters later, through this
    // node's onEnter.
    if (m_bRunning) {
        // Held through its enter handlers, which may remove it again.
        child->retain();
        child->onEnter();
        child->onEnterTransitionDidFinish();
        child->release();
    }
}

void CCNode::addChild(CCNode* child, int zOrder) {
    CCAssert(child != nullptr, "Argument must be non-nil");
    // Keeps the tag the child already carries. The overload without a z order keeps that as well.
    addChild(child, zOrder, child->m_nTag);
}

void CCNode::addChild(CCNode* child) {
    CCAssert(child != nullptr, "Argument must be non-nil");
    addChild(child, child->m_nZOrder, child->m_nTag);
}

// Appends at the end whatever z is; the dirty flag leaves the placing to sortAllChildren. The
// array must exist already, which addChild sees to.
void CCNode::insertChild(CCNode* child, int z) {
    m_bReorderChildDirty = true;
    m_pChildren->addObject(child);
    child->_setZOrder(z);
}

void CCNode::removeFromParent() { removeFromParentAndCleanup(true); }

// Does nothing for a node without a parent, so it may be called twice.
void CCNode::removeFromParentAndCleanup(bool cleanup) {
    if (m_pParent) {
        m_pParent->removeChild(this, cleanup);
    }
}

void CCNode::removeChild(CCNode* child) { removeChild(child, true); }

void CCNode::removeChild(CCNode* child, bool cleanup) {
    if (m_pChildren == nullptr || child == nullptr) {
        return;
    }
    // A child's exit or cleanup handler that removes it again while it is
    // being detached would recurse without end: the detach under way stands.
    if (!child->m_bDetaching && m_pChildren->containsObject(child)) {
        detachChild(child, cleanup);
    }
}

// Exit comes before cleanup, and exit is sent only if this node is running, matching the enter the
// child got. With doCleanup false the child keeps its actions and schedules, merely paused if it
// was running, and they resume when it is added again.
void CCNode::detachChild(CCNode* child, bool doCleanup) {
    // Held through its exit handlers, which may remove it themselves.
    child->retain();
    child->m_bDetaching = true;
    if (m_bRunning) {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup) {
        child->cleanup();
    }
    // Cut only after the handlers have run, so they can still reach the parent.
    child->setParent(nullptr);
    child->m_bDetaching = false;
    m_pChildren->removeObject(child);
    // Last: the release may destroy the child.
    child->release();
}

void CCNode::removeChildByTag(int tag) { removeChildByTag(tag, true); }

void CCNode::removeChildByTag(int tag, bool cleanup) {
    CCAssert(tag != kCCNodeTagInvalid, "Invalid tag");
    CCNode* child = getChildByTag(tag);
    // A missing child is only logged, not treated as an error.
    if (child == nullptr) {
        CCLog("engine: removeChildByTag(tag = %d): child not found!", tag);
    } else {
        removeChild(child, cleanup);
    }
}

void CCNode::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void CCNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (!m_pChildren || m_pChildren->count() == 0) {
        return;
    }
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        auto* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        if (!child) {
            continue;
        }
        child->retain();
        if (m_bRunning) {
            child->onExitTransitionDidStart();
            child->onExit();
        }
        if (cleanup) {
            child->cleanup();
        }
        child->setParent(nullptr);
        child->release();
    }
    // The array drops its references in one go, which spares the shifting of entries that removing
    // each child singly would cost.
    m_pChildren->removeAllObjects();
}

// The new arrival number is higher than those handed out before, so the child lands after its
// siblings of equal z. With the counter at 7 and siblings numbered up to 6, it takes 7 and is
// drawn last among them. The array itself is not touched until the next sort.
void CCNode::reorderChild(CCNode* child, int zOrder) {
    CCAssert(child != nullptr, "Child must be non-nil");
    m_bReorderChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->_setZOrder(zOrder);
}

void CCNode::sortAllChildren() {
    if (!m_bReorderChildDirty || !m_pChildren) {
        return;
    }
    // Insertion sort by (z order, order of arrival): cheap for the usual
    // almost-sorted array, and equal keys keep their order.
    int length = static_cast<int>(m_pChildren->data->num);
    // Works on the raw array, so entries move without being retained or released; each pointer is
    // still there once when the loop ends.
    CCObject** items = m_pChildren->data->items;
    for (int i = 1; i < length; ++i) {
        auto* temp = static_cast<CCNode*>(items[i]);
        int j = i - 1;
        while (j >= 0) {
            auto* other = static_cast<CCNode*>(items[j]);
            // With z orders 0, 0 and a newly appended -1, the last entry passes both others and
            // ends up first. Among equal z the lower arrival number goes first, and equal numbers
            // stop the search, which keeps them in place.
            bool less = temp->m_nZOrder < other->m_nZOrder ||
                        (temp->m_nZOrder == other->m_nZOrder && temp->m_uOrderOfArrival < other->m_uOrderOfArrival);
            if (!less) {
                break;
            }
            items[j + 1] = items[j];
            --j;
        }
        items[j + 1] = temp;
    }
    m_bReorderChildDirty = false;
}

// --- Life cycle ------------------------------------------------------------------

void CCNode::sendNodeEvent(int kind) {
    if (m_eScriptType != kScriptTypeNone) {
        CCScriptEngineManager::sharedManager()->getScriptEngine()->executeNodeEvent(this, kind);
    }
}

void CCNode::forEachChild(void (CCNode::*event)(), bool skipRunning) {
    if (!m_pChildren) {
        return;
    }
    // Re-read the count on every turn, and hold each child through its call:
    // a handler may add children or take this one out of the tree.
    for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
        auto* child = static_cast<CCNode*>(m_pChildren->objectAtIndex(i));
        if (!child || (skipRunning && child->isRunning())) {
            continue;
        }
        child->retain();
        (child->*event)();
        child->release();
    }
}

// The running flag is set before the event, so that a child added by the handler enters straight
// away. The node's own callbacks and actions resume last, after its children have entered.
void CCNode::onEnter() {
    m_bRunning = true;
    sendNodeEvent(kCCNodeOnEnter);
    // Children an enter handler added have entered through addChild already.
    forEachChild(&CCNode::onEnter, true);
    resumeSchedulerAndActions();
}

void CCNode::onEnterTransitionDidFinish() {
    sendNodeEvent(kCCNodeOnEnterTransitionDidFinish);
    forEachChild(&CCNode::onEnterTransitionDidFinish, false);
}

// The mirror image of onEnterTransitionDidFinish: children are told first, then this node.
void CCNode::onExitTransitionDidStart() {
    forEachChild(&CCNode::onExitTransitionDidStart, false);
    sendNodeEvent(kCCNodeOnExitTransitinoDidStart);
}

// The flag is cleared before any handler runs, so a child added during the exit is not made to
// enter. Callbacks and actions are paused rather than removed; dropping them is cleanup's job.
void CCNode::onExit() {
    pauseSchedulerAndActions();
    m_bRunning = false;
    forEachChild(&CCNode::onExit, false);
    sendNodeEvent(kCCNodeOnExit);
}

// Drops the actions and schedules of the whole subtree, this node before its children. After that
// a node added again has nothing to resume and must schedule anew.
void CCNode::cleanup() {
    stopAllActions();
    unscheduleAllSelectors();
    sendNodeEvent(kCCNodeOnCleanup);
    forEachChild(&CCNode::cleanup, false);
}

// A node holds one handler at a time, so the previous one is removed from the engine first. An id
// of 0 means there is none.
void CCNode::registerScriptHandler(int handler) {
    unregisterScriptHandler();
    m_nScriptHandler = handler;
}

void CCNode::unregisterScriptHandler() {
    if (m_nScriptHandler) {
        CCScriptEngineManager::sharedManager()->getScriptEngine()->removeScriptHandler(m_nScriptHandler);
        m_nScriptHandler = 0;
    }
}

// --- Drawing ---------------------------------------------------------------------

void CCNode::draw() {}

// Draws this node together with its children; visitSelfOnly shares the same path but leaves the
// children out.
void CCNode::visit() { visitDrawing(true); }

void CCNode::visitSelfOnly() { visitDrawing(false); }

// Children with a negative z order are drawn behind the node and the rest in front. For z orders
// -2, -1, 0 and 3 the calls run -2, -1, the node itself, 0, 3. An invisible node returns before
// any of this, which hides its whole subtree.
void CCNode::visitDrawing(bool visitChildren) {
    if (!m_bVisible) {
        return;
    }
    visitThroughGrid(this, drawingGrid(), GridCaptureFrom::Parent, [&] {
        transform();
        if (!visitChildren) {
            // The children are not visited here, yet draw still finds the array in order.
            sortAllChildren();
            draw();
        } else if (m_pChildren && m_pChildren->count() > 0) {
            // Must precede the first loop, which stops at the first child that is not negative and
            // so relies on sorted entries.
            sortAllChildren();
            unsigned int i = 0;
            for (; i < m_pChildren->count(); ++i) {
                auto* child = static_cast<CCNode*>(m_pChildren->data->items[i]);
                if (child && child->m_nZOrder < 0) {
                    child->visit();
                } else {
                    break;
                }
            }
            draw();
            // Carries on from the index where the first loop stopped.
            for (; i < m_pChildren->count(); ++i) {
                if (auto* child = static_cast<CCNode*>(m_pChildren->data->items[i])) {
                    child->visit();
                }
            }
        } else {
            draw();
        }
        m_uOrderOfArrival = 0;
    });
}

// The box is in the parent's coordinates with sides along its axes: a 100 by 50 node turned by 90
// degrees yields one 50 wide and 100 high. Only the node's own content size counts, not its
// children.
CCRect CCNode::boundingBox() {
    CCRect rect(0, 0, m_obContentSize.width, m_obContentSize.height);
    return CCRectApplyAffineTransform(rect, nodeToParentTransform());
}

// --- Actions -----------------------------------------------------------------------

void CCNode::setActionManager(CCActionManager* actionManager) {
    if (actionManager != m_pActionManager) {
        // Done while the old manager is still held. Afterwards stopAllActions would reach only the
        // new one, and the old would go on running this node's actions.
        stopAllActions();
        CC_SAFE_RETAIN(actionManager);
        CC_SAFE_RELEASE(m_pActionManager);
        m_pActionManager = actionManager;
    }
}

CCAction* CCNode::runAction(CCAction* action) {
    CCAssert(action != nullptr, "Argument must be non-nil");
    // The last argument adds the action paused if the node is not running. onEnter then resumes
    // it, so actions may be set up before the node is on stage.
    m_pActionManager->addAction(action, this, !m_bRunning);
    return action;
}

void CCNode::stopAllActions() { m_pActionManager->removeAllActionsFromTarget(this); }

void CCNode::stopAction(CCAction* action) { m_pActionManager->removeAction(action); }

void CCNode::stopActionByTag(int tag) {
    CCAssert(tag != kCCActionTagInvalid, "Invalid tag");
    m_pActionManager->removeActionByTag(static_cast<unsigned int>(tag), this);
}

CCAction* CCNode::getActionByTag(int tag) {
    CCAssert(tag != kCCActionTagInvalid, "Invalid tag");
    return m_pActionManager->getActionByTag(static_cast<unsigned int>(tag), this);
}

unsigned int CCNode::numberOfRunningActions() { return m_pActionManager->numberOfRunningActionsInTarget(this); }

// --- Scheduling ----------------------------------------------------------------------

void CCNode::setScheduler(CCScheduler* scheduler) {
    if (scheduler != m_pScheduler) {
        // As with the action manager, the old scheduler has to forget this node before it is
        // replaced.
        unscheduleAllSelectors();
        CC_SAFE_RETAIN(scheduler);
        CC_SAFE_RELEASE(m_pScheduler);
        m_pScheduler = scheduler;
    }
}

void CCNode::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void CCNode::scheduleUpdateWithPriority(int priority) {
    // Registered as paused while the node is not running; onEnter starts it.
    m_pScheduler->scheduleUpdateForTarget(this, priority, !m_bRunning);
}

// Also removes the script handler, since no scheduled update is left to call it.
void CCNode::unscheduleUpdate() {
    m_pScheduler->unscheduleUpdateForTarget(this);
    if (m_nUpdateScriptHandler) {
        CCScriptEngineManager::sharedManager()->getScriptEngine()->removeScriptHandler(m_nUpdateScriptHandler);
        m_nUpdateScriptHandler = 0;
    }
}

void CCNode::schedule(SEL_SCHEDULE selector) { schedule(selector, 0.0f, kCCRepeatForever, 0.0f); }

void CCNode::schedule(SEL_SCHEDULE selector, float interval) { schedule(selector, interval, kCCRepeatForever, 0.0f); }

// The repeat count covers calls after the first, so 0 means a single call once the delay has
// passed.
void CCNode::scheduleOnce(SEL_SCHEDULE selector, float delay) { schedule(selector, 0.0f, 0, delay); }

void CCNode::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
    CCAssert(selector, "Argument must be non-nil");
    CCAssert(interval >= 0, "Argument must be positive");
    // An interval of 0 means a call on every frame.
    m_pScheduler->scheduleSelector(selector, this, interval, repeat, delay, !m_bRunning);
}

void CCNode::unschedule(SEL_SCHEDULE selector) {
    if (selector == nullptr) {
        return;
    }
    m_pScheduler->unscheduleSelector(selector, this);
}

void CCNode::unscheduleAllSelectors() { m_pScheduler->unscheduleAllForTarget(this); }

// Called from onEnter, and paired with pauseSchedulerAndActions in onExit. Both the scheduler and
// the action manager must be switched together, or a paused node would still move or still get
// callbacks.
void CCNode::resumeSchedulerAndActions() {
    m_pScheduler->resumeTarget(this);
    m_pActionManager->resumeTarget(this);
}

void CCNode::pauseSchedulerAndActions() {
    m_pScheduler->pauseTarget(this);
    m_pActionManager->pauseTarget(this);
}

// The script handler runs before the components, so they see whatever it changed in the same
// frame.
void CCNode::update(float dt) {
    if (m_nUpdateScriptHandler) {
        CCScriptEngineManager::sharedManager()->getScriptEngine()->executeSchedule(m_nUpdateScriptHandler, dt, this);
    }
    if (!m_pComponentContainer->isEmpty()) {
        m_pComponentContainer->visit(dt);
    }
}

// --- Transforms ------------------------------------------------------------------------

CCAffineTransform CCNode::nodeToParentTransform() {
    // Setters leave the cached matrix stale, so it is rebuilt here at most once however many
    // properties changed since the last call.
    if (m_bTransformDirty) {
        buildTransform(nullptr);
    }
    return m_sTransform;
}

// Maps a point by skew first, then scale and rotation, then position, with the anchor point
// landing on the position. The offset, if given, is a further shift in the node's own axes, so it
// is scaled and rotated along with the node.
void CCNode::buildTransform(const CCPoint* offset) {
    float x = m_obPosition.x;
    float y = m_obPosition.y;
    // Adding the anchor here cancels its subtraction below. For an unrotated, unscaled node at x
    // 10 with its anchor at 50 points, 10 + 50 - 50 leaves the corner at 10.
    if (m_bIgnoreAnchorPointForPosition) {
        x += m_obAnchorPointInPoints.x;
        y += m_obAnchorPointInPoints.y;
    }

    float cx = 1, sx = 0, cy = 1, sy = 0;
    // Without rotation the preset sines and cosines already describe the identity, and the
    // trigonometry is skipped.
    if (m_fRotationX || m_fRotationY) {
        // Negated because positive node rotation is clockwise, while the matrix turns
        // counterclockwise with y pointing up. The Y angle shapes the matrix column for x and the
        // X angle the one for y; equal angles give a plain rotation.
        float radiansX = -m_fRotationX * kDegreesToRadians;
        float radiansY = -m_fRotationY * kDegreesToRadians;
        cx = cosf(radiansX);
        sx = sinf(radiansX);
        cy = cosf(radiansY);
        sy = sinf(radiansY);
    }
    if (offset) {
        x += cy * offset->x * m_fScaleX + -sx * offset->y * m_fScaleY;
        y += sy * offset->x * m_fScaleX + cx * offset->y * m_fScaleY;
    }

    bool needsSkewMatrix = (m_fSkewX || m_fSkewY);
    // Without skew the anchor shift is folded straight into x and y, which saves a matrix product.
    // At position (100, 100) with scale 2 and the anchor at (50, 25) points, the origin lands at
    // (0, 50). With skew the shift must pass through the skew matrix as well, so it is left for
    // later.
    if (!needsSkewMatrix && !m_obAnchorPointInPoints.equals(CCPointZero)) {
        x += cy * -m_obAnchorPointInPoints.x * m_fScaleX + -sx * -m_obAnchorPointInPoints.y * m_fScaleY;
        y += sy * -m_obAnchorPointInPoints.x * m_fScaleX + cx * -m_obAnchorPointInPoints.y * m_fScaleY;
    }

    m_sTransform = CCAffineTransformMake(cy * m_fScaleX, sy * m_fScaleX, -sx * m_fScaleY, cx * m_fScaleY, x, y);

    if (needsSkewMatrix) {
        // Skew X slides points sideways in proportion to their height: at 45 degrees the tangent
        // is 1, so (0, 10) becomes (10, 10).
        CCAffineTransform skewMatrix = CCAffineTransformMake(1.0f, tanf(m_fSkewY * kDegreesToRadians),
                                                             tanf(m_fSkewX * kDegreesToRadians), 1.0f, 0.0f, 0.0f);
        m_sTransform = CCAffineTransformConcat(skewMatrix, m_sTransform);
        if (!m_obAnchorPointInPoints.equals(CCPointZero)) {
            m_sTransform =
                CCAffineTransformTranslate(m_sTransform, -m_obAnchorPointInPoints.x, -m_obAnchorPointInPoints.y);
        }
    }

    // Folded in at every recomputation while set, not only the first:
    // a later position or scale change must not drop it.
    if (m_bAdditionalTransformDirty) {
        // Concatenated last, so it acts in the parent's coordinates, after the node's own
        // position.
        m_sTransform = CCAffineTransformConcat(m_sTransform, m_sAdditionalTransform);
    }
    m_bTransformDirty = false;
}

// The inverse has a flag of its own because building the forward matrix does not refresh it. It is
// computed only when asked for, so nodes that are merely drawn never pay for it.
CCAffineTransform CCNode::parentToNodeTransform() {
    if (m_bInverseDirty) {
        m_sInverse = CCAffineTransformInvert(nodeToParentTransform());
        m_bInverseDirty = false;
    }
    return m_sInverse;
}

// Walks up to the root, applying each parent's matrix after the child's: a node at (10, 0) in a
// parent at (100, 50) has its origin at (110, 50). The result is not cached, as a change in an
// ancestor does not mark its descendants dirty. Camera, grid and vertex z are not taken into
// account.
CCAffineTransform CCNode::nodeToWorldTransform() {
    CCAffineTransform t = nodeToParentTransform();
    for (CCNode* p = m_pParent; p != nullptr; p = p->getParent()) {
        t = CCAffineTransformConcat(t, p->nodeToParentTransform());
    }
    return t;
}

// Multiplies the whole parent chain and inverts it on every call, so keep the result when
// converting many points.
CCAffineTransform CCNode::worldToNodeTransform() { return CCAffineTransformInvert(nodeToWorldTransform()); }

// Despite its name, the flag set here is not cleared by a rebuild and simply records that a matrix
// was given. To end its effect, pass the identity.
void CCNode::setAdditionalTransform(const CCAffineTransform& additionalTransform) {
    m_sAdditionalTransform = additionalTransform;
    m_bTransformDirty = true;
    m_bInverseDirty = true;
    m_bAdditionalTransformDirty = true;
}

CCPoint CCNode::convertToNodeSpace(const CCPoint& worldPoint) {
    return CCPointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

CCPoint CCNode::convertToWorldSpace(const CCPoint& nodePoint) {
    return CCPointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

// Measures from the anchor point instead of the corner: with the anchor at (50, 50) points, the
// node point (70, 50) becomes (20, 0).
CCPoint CCNode::convertToNodeSpaceAR(const CCPoint& worldPoint) {
    return convertToNodeSpace(worldPoint) - m_obAnchorPointInPoints;
}

// Adds the anchor before converting, because the anchor is in node coordinates and must be rotated
// and scaled with the point.
CCPoint CCNode::convertToWorldSpaceAR(const CCPoint& nodePoint) {
    return convertToWorldSpace(nodePoint + m_obAnchorPointInPoints);
}

CCPoint CCNode::convertTouchToNodeSpace(CCTouch* touch) { return convertToNodeSpace(touch->getLocation()); }

CCPoint CCNode::convertTouchToNodeSpaceAR(CCTouch* touch) { return convertToNodeSpaceAR(touch->getLocation()); }

// Recurses before multiplying, so the root's matrix is applied first and the direct parent's last.
// The node's own transform is left to the caller.
void CCNode::transformAncestors() {
    if (m_pParent) {
        m_pParent->transformAncestors();
        m_pParent->transform();
    }
}

// Multiplies onto the current matrix without saving it, so whatever is drawn next, children
// included, builds on this node's space.
void CCNode::transform() {
    kmMat4 transfrom4x4;
    CCAffineTransform tmpAffine = nodeToParentTransform();
    CGAffineToGL(&tmpAffine, transfrom4x4.mat);
    // Element 14 is the z translation of a column-major 4 by 4 matrix. The affine transform is
    // flat and has no depth to put there.
    transfrom4x4.mat[14] = m_fVertexZ;
    kmGLMultMatrix(&transfrom4x4);

    // The camera turns about the anchor point; a grid being drawn through
    // applies it instead, when it draws its texture.
    if (m_pCamera && !drawingGrid()) {
        bool translate = !m_obAnchorPointInPoints.equals(CCPointZero);
        if (translate) {
            kmGLTranslatef(m_obAnchorPointInPoints.x, m_obAnchorPointInPoints.y, 0);
        }
        m_pCamera->locate();
        if (translate) {
            kmGLTranslatef(-m_obAnchorPointInPoints.x, -m_obAnchorPointInPoints.y, 0);
        }
    }
}

// The base has nothing of its own to refresh and only passes the call down.
void CCNode::updateTransform() {
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i) {
            static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->updateTransform();
        }
    }
}

// --- Components ------------------------------------------------------------------------

CCComponent* CCNode::getComponent(const char* name) const { return m_pComponentContainer->get(name); }

// The container is made in the constructor and kept until the destructor, so the component methods
// use it without a null check.
bool CCNode::addComponent(CCComponent* component) { return m_pComponentContainer->add(component); }

bool CCNode::removeComponent(const char* name) { return m_pComponentContainer->remove(name); }

bool CCNode::removeComponent(CCComponent* component) { return m_pComponentContainer->remove(component); }

void CCNode::removeAllComponents() { m_pComponentContainer->removeAll(); }

} // namespace engine
