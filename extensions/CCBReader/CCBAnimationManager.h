// CCBAnimationManager: plays the timelines (sequences) of one builder
// document. The reader fills it (sequences, per-node keyframe tracks keyed by
// node address, base values, the script lists); playing a sequence turns the
// chosen keyframes into actions on the animated nodes, runs its callback and
// sound channels, and on completion tells the delegate, then the completion
// callback, then starts the chained sequence. CCBAnimationManagerDelegate is
// the completion listener.
//
// The root node holds its manager (as its user object), so the manager's
// outlet and callback lists do not count the root among their holders: a
// script-controlled document whose root is its own outlet or callback node
// would otherwise keep itself, its manager and everything they hold alive
// for good. The lists still show the root while it lives.
#pragma once

#include "CCBReader/CCBSequence.h"
#include "base_nodes/NodeWeakRef.h"
#include "cocoa/CCDictionary.h"
#include "cocoa/CCGeometry.h"

#include <string>

namespace engine {
class CCNode;
class CCCallFunc;
class CCActionInterval;
} // namespace engine

namespace engine::extension {

class CCBAnimationManagerDelegate {
public:
    virtual ~CCBAnimationManagerDelegate() = default;
    virtual void onSequenceCompleted(const char* name) = 0;
};

class CCBAnimationManager : public CCObject {
public:
    CCBAnimationManager();
    CCBAnimationManager(const CCBAnimationManager&) = delete;
    CCBAnimationManager& operator=(const CCBAnimationManager&) = delete;
    ~CCBAnimationManager() override;

    virtual bool init();

    CCArray* getSequences() const { return m_sequences; }
    // Retains the new array, releases the old one.
    void setSequences(CCArray* sequences);
    int getAutoPlaySequenceId() const { return m_autoPlaySequenceId; }
    void setAutoPlaySequenceId(int id) { m_autoPlaySequenceId = id; }
    // Not retained.
    CCNode* getRootNode() const { return m_rootNode; }
    void setRootNode(CCNode* node);
    const CCSize& getRootContainerSize() const { return m_rootContainerSize; }
    void setRootContainerSize(const CCSize& size) { m_rootContainerSize = size; }
    CCBAnimationManagerDelegate* getDelegate() const { return m_delegate; }
    // Retains a delegate that is a CCObject, releases the old one likewise.
    void setDelegate(CCBAnimationManagerDelegate* delegate);
    const std::string& getDocumentControllerName() const { return m_documentControllerName; }
    void setDocumentControllerName(const std::string& name) { m_documentControllerName = name; }
    std::string getLastCompletedSequenceName() const { return m_lastCompletedSequenceName; }
    // Null when no sequence runs.
    const char* getRunningSequenceName() const;

    CCArray* getKeyframeCallbacks() const { return m_keyframeCallbacks; }
    CCArray* getDocumentOutletNames() const { return m_documentOutletNames; }
    CCArray* getDocumentOutletNodes() const;
    CCArray* getDocumentCallbackNames() const { return m_documentCallbackNames; }
    CCArray* getDocumentCallbackNodes() const;
    CCArray* getDocumentCallbackControlEvents() const { return m_documentCallbackControlEvents; }
    void addDocumentOutletName(std::string name);
    void addDocumentOutletNode(CCNode* node);
    void addDocumentCallbackName(std::string name);
    void addDocumentCallbackNode(CCNode* node);
    void addDocumentCallbackControlEvents(unsigned int mask);

    bool isJSControlled() const { return m_jsControlled; }
    void setJSControlled(bool controlled) { m_jsControlled = controlled; }
    // The owner the document was loaded for; not retained.
    CCObject* getOwner() const { return m_owner; }
    void setOwner(CCObject* owner) { m_owner = owner; }

    // The node's content size; the root container size for null.
    CCSize getContainerSize(CCNode* node);
    // The node's sequence dictionary (sequence id to property name to
    // CCBSequenceProperty), replacing an earlier one.
    void addNode(CCNode* node, CCDictionary* seqs);
    void setBaseValue(CCObject* value, CCNode* node, const char* propName);
    CCObject* getBaseValue(CCNode* node, const char* propName);
    void moveAnimationsFromNode(CCNode* from, CCNode* to);

    // -1 when no sequence has the name.
    int getSequenceId(const char* name);
    // An id that names no sequence is logged and ignored.
    void runAnimationsForSequenceIdTweenDuration(int id, float tween);
    void runAnimationsForSequenceNamedTweenDuration(const char* name, float tween);
    void runAnimationsForSequenceNamed(const char* name);
    void runAnimations(int id, float tween);
    void runAnimations(const char* name, float tween);
    void runAnimations(const char* name);

    // Retains the new target, releases the old one.
    void setAnimationCompletedCallback(CCObject* target, SEL_CallFunc callback);
    // The call-function fired by callback keyframes of script-controlled
    // documents under the key "%d:%s" (target type, name).
    void setCallFunc(CCCallFunc* callFunc, const std::string& key);

    CCObject* actionForCallbackChannel(CCBSequenceProperty* channel);
    CCObject* actionForSoundChannel(CCBSequenceProperty* channel);
    void debug() {}

private:
    CCBSequence* sequenceFromId(int id);
    void setFirstFrame(CCNode* node, CCBSequenceProperty* prop, float tween);
    void runAction(CCNode* node, CCBSequenceProperty* prop, float tween);
    CCActionInterval* getAction(CCBKeyframe* k0, CCBKeyframe* k1, const char* propName, CCNode* node);
    CCActionInterval* getEaseAction(CCActionInterval* action, int easingType, float easingOpt);
    void setAnimatedProperty(const char* propName, CCNode* node, CCObject* value, float tween);
    CCSize parentSizeOf(CCNode* node);
    void sequenceCompleted();
    // The root's entries in the two node lists: counted again (a root that
    // stops being the root) or taken out without a release.
    void countRootEntries() const;
    void dropRootEntries() const;
    void dropRootEntriesOfAGoneRoot() const;

    CCArray* m_sequences = nullptr;
    CCDictionary* m_nodeSequences = nullptr;
    CCDictionary* m_baseValues = nullptr;
    int m_autoPlaySequenceId = 0;
    CCNode* m_rootNode = nullptr;
    CCSize m_rootContainerSize;
    CCBAnimationManagerDelegate* m_delegate = nullptr;
    CCBSequence* m_runningSequence = nullptr;
    CCArray* m_documentOutletNames = nullptr;
    CCArray* m_documentOutletNodes = nullptr;
    CCArray* m_documentCallbackNames = nullptr;
    CCArray* m_documentCallbackNodes = nullptr;
    CCArray* m_documentCallbackControlEvents = nullptr;
    CCArray* m_keyframeCallbacks = nullptr;
    CCDictionary* m_keyframeCallFuncs = nullptr;
    std::string m_documentControllerName;
    std::string m_lastCompletedSequenceName;
    SEL_CallFunc m_animationCompleteCallbackFunc = nullptr;
    CCObject* m_target = nullptr;
    bool m_jsControlled = false;
    CCObject* m_owner = nullptr;
    // The node whose entries in the outlet and callback node lists hold no
    // reference, and whether it still lives.
    mutable CCNode* m_uncountedRoot = nullptr;
    NodeWeakRef<CCNode> m_uncountedRootAlive;
};

} // namespace engine::extension
