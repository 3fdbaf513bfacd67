// CCNode: the element of the scene graph. A 2D transform relative to the
// parent (cached, with its inverse), children sorted lazily by z order and
// order of arrival, life-cycle events also offered to the script engine, and
// the node's schedules, actions and components forwarded to the scheduler,
// the action manager and the component container with the node as target.
#pragma once

#include "cocoa/CCAffineTransform.h"
#include "cocoa/CCGeometry.h"
#include "cocoa/CCObject.h"
#include "script_support/CCScriptSupport.h"

#include "shaders/ccGLStateCache.h"

#include <vector>

namespace engine {

class CCAction;
class CCActionManager;
class CCArray;
class CCCamera;
class CCComponent;
class CCComponentContainer;
class CCGLProgram;
class CCGridBase;
class CCScheduler;
class CCTouch;

// The tag of an untagged node; the tag operations reject it.
constexpr int kCCNodeTagInvalid = -1;

enum {
    kCCNodeOnEnter,
    kCCNodeOnExit,
    kCCNodeOnEnterTransitionDidFinish,
    kCCNodeOnExitTransitinoDidStart,
    kCCNodeOnCleanup,
};

class CCNode : public CCObject {
public:
    CCNode();
    ~CCNode() override;

    static CCNode* create();
    // Does nothing in CCNode; true.
    virtual bool init();

    // --- Properties -------------------------------------------------------

    // Stores z and has the parent re-sort this node.
    virtual void setZOrder(int zOrder);
    // Only stores z.
    virtual void _setZOrder(int z);
    virtual int getZOrder() const { return m_nZOrder; }
    virtual void setVertexZ(float vertexZ) { m_fVertexZ = vertexZ; }
    virtual float getVertexZ() const { return m_fVertexZ; }

    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return m_fScaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return m_fScaleY; }
    virtual void setScale(float scale);
    // The X scale; differing axes are a programming error.
    virtual float getScale() const;
    virtual void setScale(float scaleX, float scaleY);

    // Every other position setter goes through this one.
    virtual void setPosition(const CCPoint& position);
    virtual const CCPoint& getPosition() const { return m_obPosition; }
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const { return m_obPosition.x; }
    virtual void setPositionY(float y);
    virtual float getPositionY() const { return m_obPosition.y; }

    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return m_fSkewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return m_fSkewY; }

    virtual void setAnchorPoint(const CCPoint& anchorPoint);
    virtual const CCPoint& getAnchorPoint() const { return m_obAnchorPoint; }
    virtual const CCPoint& getAnchorPointInPoints() const { return m_obAnchorPointInPoints; }
    virtual void setContentSize(const CCSize& contentSize);
    virtual const CCSize& getContentSize() const { return m_obContentSize; }

    virtual void setVisible(bool visible) { m_bVisible = visible; }
    virtual bool isVisible() const { return m_bVisible; }

    // Degrees, clockwise; setRotation sets both axes.
    virtual void setRotation(float rotation);
    // The X rotation; differing axes are a programming error.
    virtual float getRotation() const;
    virtual void setRotationX(float rotationX);
    virtual float getRotationX() const { return m_fRotationX; }
    virtual void setRotationY(float rotationY);
    virtual float getRotationY() const { return m_fRotationY; }

    virtual void setOrderOfArrival(unsigned int orderOfArrival) { m_uOrderOfArrival = orderOfArrival; }
    virtual unsigned int getOrderOfArrival() const { return m_uOrderOfArrival; }
    virtual void setGLServerState(ccGLServerState state) { m_eGLServerState = state; }
    virtual ccGLServerState getGLServerState() const { return m_eGLServerState; }

    // True: the position places the bottom-left corner; false: the anchor.
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return m_bIgnoreAnchorPointForPosition; }

    // --- Children ---------------------------------------------------------

    virtual void addChild(CCNode* child);
    virtual void addChild(CCNode* child, int zOrder);
    // Preconditions: child not null, without a parent, and not leading back
    // to this node (base_nodes/NodeLoops.h).
    virtual void addChild(CCNode* child, int zOrder, int tag);
    // Precondition: tag != -1. The first child with the tag, or null.
    virtual CCNode* getChildByTag(int tag);
    virtual CCArray* getChildren() const { return m_pChildren; }
    virtual unsigned int getChildrenCount() const;
    virtual void setParent(CCNode* parent) { m_pParent = parent; }
    virtual CCNode* getParent() const { return m_pParent; }
    // The nodes besides the children that this node's visit or its enter and
    // exit notices follow (a stencil, a transition's scenes), appended to
    // held; none here. What links a node to one of them first asks
    // base_nodes/NodeLoops.h whether it would reach itself.
    virtual void appendHeldNodes(std::vector<CCNode*>& /*held*/) const {}

    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(CCNode* child);
    // A node that is not a child is ignored.
    virtual void removeChild(CCNode* child, bool cleanup);
    virtual void removeChildByTag(int tag);
    virtual void removeChildByTag(int tag, bool cleanup);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // A fresh order of arrival and the new z; sorted at the next visit.
    virtual void reorderChild(CCNode* child, int zOrder);
    virtual void sortAllChildren();

    // The grid effect the node is drawn through while the grid is active;
    // setGrid retains the new grid and releases the old one (null removes).
    virtual CCGridBase* getGrid() const { return m_pGrid; }
    virtual void setGrid(CCGridBase* grid);

    virtual int getTag() const { return m_nTag; }
    virtual void setTag(int tag) { m_nTag = tag; }
    virtual void* getUserData() const { return m_pUserData; }
    virtual void setUserData(void* userData) { m_pUserData = userData; }
    virtual CCObject* getUserObject() const { return m_pUserObject; }
    virtual void setUserObject(CCObject* userObject);
    // Where the script bindings keep the bridges the node calls (control
    // targets, delegates): retained, released with the node, and apart from
    // the user object, which stays the script's own to replace.
    CCObject* getBindingsHolder() const { return m_pBindingsHolder; }
    void setBindingsHolder(CCObject* holder);

    virtual CCGLProgram* getShaderProgram() const { return m_pShaderProgram; }
    virtual void setShaderProgram(CCGLProgram* shaderProgram);

    // Made on first use; owned by the node.
    virtual CCCamera* getCamera();
    virtual bool isRunning() const { return m_bRunning; }

    virtual void registerScriptHandler(int handler);
    virtual void unregisterScriptHandler();
    int getScriptHandler() const { return m_nScriptHandler; }
    int getUpdateScriptHandler() const { return m_nUpdateScriptHandler; }
    ccScriptType getScriptType() const { return m_eScriptType; }

    // --- Life cycle -------------------------------------------------------

    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Stops actions and schedules for good, then the children's.
    virtual void cleanup();

    // --- Drawing ----------------------------------------------------------

    virtual void draw();
    virtual void visit();
    // The (0, 0, content size) rectangle in the parent's space.
    CCRect boundingBox();

    // --- Actions and scheduling --------------------------------------------

    virtual void setActionManager(CCActionManager* actionManager);
    virtual CCActionManager* getActionManager() const { return m_pActionManager; }
    CCAction* runAction(CCAction* action);
    void stopAllActions();
    void stopAction(CCAction* action);
    void stopActionByTag(int tag);
    CCAction* getActionByTag(int tag);
    unsigned int numberOfRunningActions();

    virtual void setScheduler(CCScheduler* scheduler);
    virtual CCScheduler* getScheduler() const { return m_pScheduler; }
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllSelectors();
    void resumeSchedulerAndActions();
    void pauseSchedulerAndActions();

    // The update script handler, then the components.
    void update(float dt) override;

    // --- Transforms ---------------------------------------------------------

    // Multiplies this node's transform onto the current matrix.
    void transform();
    // The ancestors' transforms, the root's first.
    void transformAncestors();
    virtual void updateTransform();
    virtual CCAffineTransform nodeToParentTransform();
    virtual CCAffineTransform parentToNodeTransform();
    virtual CCAffineTransform nodeToWorldTransform();
    virtual CCAffineTransform worldToNodeTransform();
    // An extra transform folded into the node-to-parent transform, at every
    // recomputation for as long as it is set.
    void setAdditionalTransform(const CCAffineTransform& additionalTransform);

    CCPoint convertToNodeSpace(const CCPoint& worldPoint);
    CCPoint convertToWorldSpace(const CCPoint& nodePoint);
    CCPoint convertToNodeSpaceAR(const CCPoint& worldPoint);
    CCPoint convertToWorldSpaceAR(const CCPoint& nodePoint);
    CCPoint convertTouchToNodeSpace(CCTouch* touch);
    CCPoint convertTouchToNodeSpaceAR(CCTouch* touch);

    // --- Components ---------------------------------------------------------

    CCComponent* getComponent(const char* name) const;
    virtual bool addComponent(CCComponent* component);
    virtual bool removeComponent(const char* name);
    virtual bool removeComponent(CCComponent* component);
    virtual void removeAllComponents();

    // The process-wide order-of-arrival counter (for tests and batch nodes).
    static int globalOrderOfArrival();

protected:
    // Recomputes the transform nodeToParentTransform returns; offset, when
    // given, is a point of the node's own frame that moves to its position
    // (an armature's bones' box starts there).
    void buildTransform(const CCPoint* offset);
    // The grid to draw through: an active grid that has geometry, else null
    // (a node draws an active grid without geometry as if it had none).
    CCGridBase* drawingGrid() const;
    // A visit for nodes whose draw shows their children (batches): the
    // matrix, grid and order steps of visit around one draw, the children
    // sorted but not visited.
    void visitSelfOnly();
    void childrenAlloc();
    void insertChild(CCNode* child, int z);
    void detachChild(CCNode* child, bool doCleanup);
    void markTransformDirty();
    void visitDrawing(bool visitChildren);
    void sendNodeEvent(int kind);
    void forEachChild(void (CCNode::*event)(), bool skipRunning);

    // What a frame reads of every node it moves and draws (the setters, the
    // transform, a batch's quad update) comes first: with the object's header
    // it fills the first two cache lines, where it was spread over five. The
    // flags and the position lead, so that a position setter writes next to
    // the virtual table it was called through.
    bool m_bRunning;
    bool m_bTransformDirty;
    bool m_bInverseDirty;
    bool m_bAdditionalTransformDirty;
    bool m_bVisible;
    bool m_bIgnoreAnchorPointForPosition;
    bool m_bReorderChildDirty;
    // Set while the parent detaches this node.
    bool m_bDetaching = false;
    CCPoint m_obPosition;
    // A batched sprite's quad state (only the sprite uses these), kept here
    // beside the position rather than in the sprite, whose fields start five
    // lines further on: a position set on a batched sprite, thousands a frame
    // from script, then reads and writes the line its virtual table is on.
    bool m_bBatched = false;
    bool m_bDirty = false;
    bool m_bRecursiveDirty = false;
    bool m_bHasChildren = false;
    bool m_bShouldBeHidden = false;
    float m_fRotationX;
    float m_fRotationY;
    float m_fScaleX;
    float m_fScaleY;
    float m_fVertexZ;
    float m_fSkewX;
    float m_fSkewY;
    CCPoint m_obAnchorPointInPoints;
    CCArray* m_pChildren;
    CCNode* m_pParent;
    CCAffineTransform m_sTransform;

    CCPoint m_obAnchorPoint;
    CCSize m_obContentSize;
    CCAffineTransform m_sAdditionalTransform;
    CCAffineTransform m_sInverse;
    CCCamera* m_pCamera;
    CCGridBase* m_pGrid;
    int m_nZOrder;
    int m_nTag;
    void* m_pUserData;
    CCObject* m_pUserObject;
    CCObject* m_pBindingsHolder = nullptr;
    CCGLProgram* m_pShaderProgram;
    ccGLServerState m_eGLServerState;
    unsigned int m_uOrderOfArrival;
    CCScheduler* m_pScheduler;
    CCActionManager* m_pActionManager;
    int m_nScriptHandler;
    int m_nUpdateScriptHandler;
    ccScriptType m_eScriptType;
    CCComponentContainer* m_pComponentContainer;
};

} // namespace engine
