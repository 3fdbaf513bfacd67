// Playing the timelines of a builder document, and the watch that lets go
// of started documents nobody shows or holds.
#include "CCBReader/CCBAnimationManager.h"

#include "CCBReader/CCBActions.h"
#include "CCBReader/CCBReader.h"
#include "CCBReader/CCBRelativePositioning.h"
#include "CCBReader/CCBSelectorResolver.h"
#include "CCBReader/CCBValue.h"
#include "CCDirector.h"
#include "CCProtocols.h"
#include "CCScheduler.h"
#include "actions/CCActionEase.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"
#include "base_nodes/CCNode.h"
#include "cocoa/CCInteger.h"
#include "cocoa/CCString.h"
#include "platform/CCCommon.h"
#include "sprite_nodes/CCSprite.h"
#include "sprite_nodes/CCSpriteFrame.h"
#include "support/Numbers.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace engine::extension {

namespace {

// The sequence names a line about a missing one lists at most.
constexpr unsigned int kSequenceNamesShown = 8;

// Plays the sequences of a document by turning keyframes into actions on its nodes. Node sequences
// and base values are stored under the node's address; playing a sequence reads both, puts the
// nodes at their first values (setFirstFrame), queues the rest (runAction, through getAction and
// getEaseAction) and starts a timer on the root node that ends in sequenceCompleted, which tells
// the listeners and starts a chained sequence. The root must be set before anything plays. It is
// held without a reference, and its entries in the outlet and callback lists are kept uncounted,
// because the root holds the manager.
CCArray* newEmptyArray() {
    auto* array = new CCArray();
    array->init();
    return array;
}

void releaseIf(CCObject* object) {
    if (object != nullptr) {
        object->release();
    }
}

// A missing array, an index past its end and an element of another type all read as 0, so callers
// may pass the result of a failed cast straight in.
float floatAt(CCArray* array, unsigned int index) {
    auto* value =
        array != nullptr && index < array->count() ? dynamic_cast<CCBValue*>(array->objectAtIndex(index)) : nullptr;
    return value != nullptr ? value->getFloatValue() : 0.0f;
}

// Gives 0 for the same misses as floatAt, so a node without a base value is treated as having
// position or scale type 0.
int intAt(CCArray* array, unsigned int index) {
    auto* value =
        array != nullptr && index < array->count() ? dynamic_cast<CCBValue*>(array->objectAtIndex(index)) : nullptr;
    return value != nullptr ? value->getIntValue() : 0;
}

// The text belongs to the string in the array; copy it if it must outlive the array.
const char* textAt(CCArray* array, unsigned int index) {
    auto* text =
        array != nullptr && index < array->count() ? dynamic_cast<CCString*>(array->objectAtIndex(index)) : nullptr;
    return text != nullptr ? text->getCString() : "";
}

// A channel's keyframes as one sequence: a delay for each gap between
// keyframe times, then what add puts in for the keyframe's value (it may
// put nothing). Null without a channel.
template <typename Add> CCObject* keyframeSequence(CCBSequenceProperty* channel, Add add) {
    if (channel == nullptr) {
        return nullptr;
    }
    float last = 0;
    CCArray* actions = CCArray::create();
    CCArray* keyframes = channel->getKeyframes();
    for (unsigned int i = 0; i < keyframes->count(); ++i) {
        auto* keyframe = static_cast<CCBKeyframe*>(keyframes->objectAtIndex(i));
        // Keyframes at 0.5, 0.5 and 2 give delays of 0.5 and 1.5, with nothing between the first
        // two, which therefore follow one another directly. The delays add up to the keyframes'
        // own times as long as these ascend.
        const float gap = keyframe->getTime() - last;
        last = keyframe->getTime();
        if (gap > 0) {
            actions->addObject(CCDelayTime::create(gap));
        }
        // A value that is not an array reaches add as null, which textAt reads as empty text.
        add(dynamic_cast<CCArray*>(keyframe->getValue()), actions);
    }
    return CCSequence::create(actions);
}

// Nodes whose sequence actions started while they were in no running scene,
// as after loading a document that auto-plays. A node retains its action
// manager and the action manager retains every node with actions, and the
// paused actions of a node that never enters a scene never end: a loaded
// tree that nobody shows and nobody holds would keep itself, its manager and
// the director's action manager alive for good. The watch holds each such
// node once and looks again at every frame: a node that entered a scene, or
// has no actions left, is dropped (a scene's cleanup ends its actions); a
// tree whose top node nothing holds but the watch and the action manager is
// cleaned up and let go. When the director ends, the watch stops the actions
// of the nodes it still holds.
class UnshownNodeWatch : public CCObject {
public:
    // Takes a node right after its actions were started: one that is running, or has no actions,
    // needs no watching and is ignored.
    static void add(CCNode* node) {
        if (node == nullptr || node->isRunning() || node->numberOfRunningActions() == 0) {
            return;
        }
        CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
        // A watch lives with the scheduler that updates it. When the director has another
        // scheduler, a new watch takes over as the current one and the earlier one goes on with
        // the nodes it already has.
        if (s_current == nullptr || s_current->m_scheduler != scheduler) {
            auto* watch = new UnshownNodeWatch(scheduler);
            scheduler->scheduleUpdateForTarget(watch, 0, false); // the scheduler holds it
            watch->release();
            // A plain pointer without a reference, since the scheduler's hold decides how long the
            // watch lives; the destructor clears it.
            s_current = watch;
        }
        std::vector<CCNode*>& nodes = s_current->m_nodes;
        // A node played again is not retained twice: update counts exactly one hold of the watch
        // for a listed node.
        if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) {
            node->retain();
            nodes.push_back(node);
        }
    }

    UnshownNodeWatch(const UnshownNodeWatch&) = delete;
    UnshownNodeWatch& operator=(const UnshownNodeWatch&) = delete;

    ~UnshownNodeWatch() override {
        // A watch that was replaced by a newer one must not clear the newer one's pointer.
        if (s_current == this) {
            s_current = nullptr;
        }
        // Actions are stopped on the whole list before anything is released, so that no node still
        // to be visited can be freed by the release of another. Nodes in a running scene keep
        // their actions.
        for (CCNode* node : m_nodes) {
            if (!node->isRunning()) {
                node->stopAllActions();
            }
        }
        for (CCNode* node : m_nodes) {
            node->release();
        }
    }

    void update(float) override {
        // Shown or still: no longer ours to watch.
        std::vector<CCNode*> dropped;
        // The nodes to drop are collected and released after the erase, because a release can
        // destroy a node and its subtree while the list is still being rearranged.
        std::erase_if(m_nodes, [&](CCNode* node) {
            const bool drop = node->isRunning() || node->numberOfRunningActions() == 0;
            if (drop) {
                dropped.push_back(node);
            }
            return drop;
        });
        releaseAll(dropped);

        // Each tree once, by its top node, held through the pass (letting one
        // tree go must not free another under the walk).
        std::vector<CCNode*> tops;
        for (CCNode* node : m_nodes) {
            CCNode* top = topOf(node);
            if (std::find(tops.begin(), tops.end(), top) == tops.end()) {
                top->retain();
                tops.push_back(top);
            }
        }
        for (CCNode* top : tops) {
            // A top node that was itself played and is listed counts 1 + 1 + 1 = 3. A top that is
            // merely the parent of a listed node, with no actions of its own, counts 1. A higher
            // count means another holder, and the tree is looked at again on the next frame.
            const bool watched = std::find(m_nodes.begin(), m_nodes.end(), top) != m_nodes.end();
            // This pass's hold, the watch's own and the action manager's.
            const unsigned int held = 1u + (watched ? 1u : 0u) + (top->numberOfRunningActions() > 0 ? 1u : 0u);
            if (top->retainCount() != held) {
                continue; // someone else holds the tree: it may be shown yet
            }
            // Cleanup stops the actions throughout the tree, which makes the action manager give
            // up its holds; without it the releases below could not free the nodes.
            top->cleanup();
            std::vector<CCNode*> inTree;
            // The parent links can still be walked here: the listed nodes are retained by the
            // watch, and the top by this pass until the last release.
            std::erase_if(m_nodes, [&](CCNode* node) {
                const bool mine = topOf(node) == top;
                if (mine) {
                    inTree.push_back(node);
                }
                return mine;
            });
            releaseAll(inTree);
        }
        releaseAll(tops);
        // This comes last because the scheduler's reference is what keeps the watch alive, and no
        // member is touched after it is given up. The pointer is cleared first, so the next add
        // makes a new watch.
        if (m_nodes.empty() && s_current == this) {
            s_current = nullptr;
            m_scheduler->unscheduleUpdateForTarget(this);
        }
    }

private:
    explicit UnshownNodeWatch(CCScheduler* scheduler) : m_scheduler(scheduler) {}

    static CCNode* topOf(CCNode* node) {
        while (node->getParent() != nullptr) {
            node = node->getParent();
        }
        return node;
    }
    static void releaseAll(const std::vector<CCNode*>& nodes) {
        for (CCNode* node : nodes) {
            node->release();
        }
    }

    static UnshownNodeWatch* s_current;
    CCScheduler* m_scheduler;     // not retained: it holds this watch
    std::vector<CCNode*> m_nodes; // each retained once
};

UnshownNodeWatch* UnshownNodeWatch::s_current = nullptr;

} // namespace

CCBAnimationManager::CCBAnimationManager() { init(); }

CCBAnimationManager::~CCBAnimationManager() {
    releaseIf(m_runningSequence);
    releaseIf(m_sequences);
    releaseIf(m_nodeSequences);
    releaseIf(m_baseValues);
    // Also while the root's own destructor lets go of this manager: its
    // entries hold no reference to give back.
    dropRootEntries();
    m_rootNode = nullptr;
    setDelegate(nullptr);
    // Freed lists release their entries, so the root's uncounted entries had to be taken out
    // above; left in, they would release the root more often than it was retained.
    releaseIf(m_documentOutletNames);
    releaseIf(m_documentOutletNodes);
    releaseIf(m_documentCallbackNames);
    releaseIf(m_documentCallbackNodes);
    releaseIf(m_documentCallbackControlEvents);
    releaseIf(m_keyframeCallbacks);
    releaseIf(m_keyframeCallFuncs);
    releaseIf(m_target);
}

bool CCBAnimationManager::init() {
    if (m_sequences != nullptr) {
        return true; // already made by the constructor; scripts may call init again
    }
    m_sequences = newEmptyArray();
    m_nodeSequences = new CCDictionary();
    m_baseValues = new CCDictionary();
    m_documentOutletNames = newEmptyArray();
    m_documentOutletNodes = newEmptyArray();
    m_documentCallbackNames = newEmptyArray();
    m_documentCallbackNodes = newEmptyArray();
    m_documentCallbackControlEvents = newEmptyArray();
    m_keyframeCallbacks = newEmptyArray();
    m_keyframeCallFuncs = new CCDictionary();
    m_target = nullptr;
    m_animationCompleteCallbackFunc = nullptr;
    return true;
}

// The new list is retained first, so setting the same one again is harmless. Null is accepted and
// means that no sequence can be found. A sequence already running has its own reference and is not
// affected.
void CCBAnimationManager::setSequences(CCArray* sequences) {
    if (sequences != nullptr) {
        sequences->retain();
    }
    releaseIf(m_sequences);
    m_sequences = sequences;
}

// The delegate type is not itself a CCObject, hence the casts. One that is a CCObject is retained
// while set; another is kept as a bare pointer, and its owner must keep it alive until it is
// replaced or this manager is gone, since replacing it also inspects the old object.
void CCBAnimationManager::setDelegate(CCBAnimationManagerDelegate* delegate) {
    if (auto* object = dynamic_cast<CCObject*>(delegate)) {
        object->retain();
    }
    if (auto* old = dynamic_cast<CCObject*>(m_delegate)) {
        old->release();
    }
    m_delegate = delegate;
}

const char* CCBAnimationManager::getRunningSequenceName() const {
    return m_runningSequence != nullptr ? m_runningSequence->getName() : nullptr;
}

void CCBAnimationManager::addDocumentOutletName(std::string name) {
    m_documentOutletNames->addObject(CCString::create(name));
}

// The root is not retained, as it holds this manager and the two would keep each other alive. When
// the root changes, the old one's list entries are first given the references they lacked, because
// the exemption applies to the current root alone.
void CCBAnimationManager::setRootNode(CCNode* node) {
    if (node != m_rootNode) {
        countRootEntries();
    }
    m_rootNode = node;
}

void CCBAnimationManager::addDocumentOutletNode(CCNode* node) {
    m_documentOutletNodes->addObject(node);
    // The list has just retained the node; giving that back for the root avoids a circle from root
    // to manager to list to root. The weak handle set here later tells whether the root still
    // exists. A node added before setRootNode names it as root keeps an ordinary counted entry.
    if (node != nullptr && node == m_rootNode) {
        node->release(); // the root holds this manager
        m_uncountedRoot = node;
        m_uncountedRootAlive.set(node);
    }
}

CCArray* CCBAnimationManager::getDocumentOutletNodes() const {
    dropRootEntriesOfAGoneRoot();
    return m_documentOutletNodes;
}

CCArray* CCBAnimationManager::getDocumentCallbackNodes() const {
    dropRootEntriesOfAGoneRoot();
    return m_documentCallbackNodes;
}

// Turns the uncounted entries into ordinary ones with one retain per occurrence: a root listed
// twice as an outlet and once as a callback node is retained three times. If the root is already
// gone, a retain would touch freed memory, so its entries are removed instead.
void CCBAnimationManager::countRootEntries() const {
    if (m_uncountedRoot == nullptr) {
        return;
    }
    if (m_uncountedRootAlive.get() == nullptr) {
        dropRootEntries();
        return;
    }
    for (CCArray* list : {m_documentOutletNodes, m_documentCallbackNodes}) {
        for (unsigned int i = 0; i < list->count(); ++i) {
            if (list->objectAtIndex(i) == m_uncountedRoot) {
                m_uncountedRoot->retain();
            }
        }
    }
    m_uncountedRoot = nullptr;
}

void CCBAnimationManager::dropRootEntries() const {
    if (m_uncountedRoot == nullptr) {
        return;
    }
    for (CCArray* list : {m_documentOutletNodes, m_documentCallbackNodes}) {
        // The loop is needed because one node can stand under several names. Passing false removes
        // the entry without a release, which matches the reference given back when it was added.
        while (list->containsObject(m_uncountedRoot)) {
            list->removeObject(m_uncountedRoot, false);
        }
    }
    m_uncountedRoot = nullptr;
}

// A manager that outlives its root (a script still holds it) shows no entry
// of the freed node.
void CCBAnimationManager::dropRootEntriesOfAGoneRoot() const {
    if (m_uncountedRoot != nullptr && m_uncountedRootAlive.get() == nullptr) {
        dropRootEntries();
    }
}

void CCBAnimationManager::addDocumentCallbackName(std::string name) {
    m_documentCallbackNames->addObject(CCString::create(name));
}

void CCBAnimationManager::addDocumentCallbackNode(CCNode* node) {
    m_documentCallbackNodes->addObject(node);
    // The same exemption as for outlet nodes. Both lists share one m_uncountedRoot, so counting or
    // dropping has to go through both.
    if (node != nullptr && node == m_rootNode) {
        node->release(); // the root holds this manager
        m_uncountedRoot = node;
        m_uncountedRootAlive.set(node);
    }
}

void CCBAnimationManager::addDocumentCallbackControlEvents(unsigned int mask) {
    // The mask keeps its bits as a signed int, so a reader has to cast it back to unsigned.
    m_documentCallbackControlEvents->addObject(CCInteger::create(static_cast<int>(mask)));
}

// A null node stands for the container around the document.
CCSize CCBAnimationManager::getContainerSize(CCNode* node) {
    return node != nullptr ? node->getContentSize() : m_rootContainerSize;
}

// The key is the node's address and does not retain the node, yet playing a sequence casts it back
// to a pointer and uses it. A recorded node must therefore stay alive as long as sequences may be
// played, or have its entries moved to its replacement.
void CCBAnimationManager::addNode(CCNode* node, CCDictionary* seqs) {
    m_nodeSequences->setObject(seqs, reinterpret_cast<intptr_t>(node));
}

// Two levels: the node's address, then the property name. For position and scale the value is an
// array whose third element is the type, which getAction and setAnimatedProperty look up here
// because keyframe values are read for x and y alone.
void CCBAnimationManager::setBaseValue(CCObject* value, CCNode* node, const char* propName) {
    const auto key = reinterpret_cast<intptr_t>(node);
    auto* props = static_cast<CCDictionary*>(m_baseValues->objectForKey(key));
    if (props == nullptr) {
        props = CCDictionary::create();
        m_baseValues->setObject(props, key);
    }
    props->setObject(value, propName);
}

CCObject* CCBAnimationManager::getBaseValue(CCNode* node, const char* propName) {
    auto* props = static_cast<CCDictionary*>(m_baseValues->objectForKey(reinterpret_cast<intptr_t>(node)));
    return props != nullptr ? props->objectForKey(propName) : nullptr;
}

// Used when one node takes another's place: base values and sequences move to the new address.
// Without this, the next run would act on the old node.
void CCBAnimationManager::moveAnimationsFromNode(CCNode* from, CCNode* to) {
    const auto fromKey = reinterpret_cast<intptr_t>(from);
    const auto toKey = reinterpret_cast<intptr_t>(to);
    for (CCDictionary* dict : {m_baseValues, m_nodeSequences}) {
        if (CCObject* moved = dict->objectForKey(fromKey)) {
            // Removing the entry releases it, and the dictionary may be its last holder, so it is
            // held across the move.
            moved->retain();
            dict->removeObjectForKey(fromKey);
            dict->setObject(moved, toKey);
            moved->release();
        }
    }
}

// The first sequence with that name wins. -1 stands for no match, and is also the value that means
// no chained sequence in sequenceCompleted.
int CCBAnimationManager::getSequenceId(const char* name) {
    if (m_sequences == nullptr || name == nullptr) {
        return -1; // no sequences, or no name: no sequence id
    }
    for (unsigned int i = 0; i < m_sequences->count(); ++i) {
        auto* seq = static_cast<CCBSequence*>(m_sequences->objectAtIndex(i));
        if (std::string(seq->getName()) == name) {
            return seq->getSequenceId();
        }
    }
    return -1;
}

CCBSequence* CCBAnimationManager::sequenceFromId(int id) {
    if (m_sequences == nullptr) {
        return nullptr; // no sequences: no sequence of that id
    }
    for (unsigned int i = 0; i < m_sequences->count(); ++i) {
        auto* seq = dynamic_cast<CCBSequence*>(m_sequences->objectAtIndex(i));
        if (seq != nullptr && seq->getSequenceId() == id) {
            return seq;
        }
    }
    return nullptr;
}

// Starts a sequence on the recorded nodes. A tween above 0 is a lead-in in seconds: the nodes move
// from their present state to their first values during it, and their keyframes come later by the
// same time.
void CCBAnimationManager::runAnimationsForSequenceIdTweenDuration(int id, float tween) {
    CCBSequence* seq = sequenceFromId(id);
    if (seq == nullptr || m_rootNode == nullptr) {
        // An unknown name gives -1: nothing to play, and what runs keeps running.
        CCLog("CCBReader: no sequence with id %d to play", id);
        return;
    }
    // This also cancels the completion timer and the callback and sound actions of the previous
    // sequence, so an interrupted sequence does not report completion. The root is stopped
    // separately because it need not have an entry of its own. Actions that other code started on
    // it end too.
    m_rootNode->stopAllActions();

    CCDictElement* nodeEntry = nullptr;
    CCDICT_FOREACH(m_nodeSequences, nodeEntry) {
        auto* node = reinterpret_cast<CCNode*>(nodeEntry->getIntKey());
        node->stopAllActions();
        auto* seqs = static_cast<CCDictionary*>(nodeEntry->getObject());
        // The node's dictionary is keyed by sequence id, then by property. Null means this
        // sequence does not animate the node, which then just returns to its base values below.
        auto* props = static_cast<CCDictionary*>(seqs->objectForKey(static_cast<intptr_t>(id)));
        std::set<std::string> animated;
        if (props != nullptr) {
            CCDictElement* propEntry = nullptr;
            CCDICT_FOREACH(props, propEntry) {
                auto* prop = static_cast<CCBSequenceProperty*>(propEntry->getObject());
                animated.insert(prop->getName());
                setFirstFrame(node, prop, tween);
                runAction(node, prop, tween);
            }
        }
        // Properties this sequence leaves alone go back to their base values, as an earlier
        // sequence may have changed them. If one sequence fades a node to opacity 0 and the next
        // only moves it, the node is visible again in the second.
        auto* bases = static_cast<CCDictionary*>(m_baseValues->objectForKey(nodeEntry->getIntKey()));
        if (bases != nullptr) {
            CCDictElement* baseEntry = nullptr;
            CCDICT_FOREACH(bases, baseEntry) {
                if (animated.count(baseEntry->getStrKey()) == 0 && baseEntry->getObject() != nullptr) {
                    setAnimatedProperty(baseEntry->getStrKey(), node, baseEntry->getObject(), tween);
                }
            }
        }
    }

    // A sequence of 2 seconds started with a tween of 0.5 completes after 2.5. The timer runs on
    // the root, so starting another sequence cancels it.
    auto* completion = CCSequence::createWithTwoActions(
        CCDelayTime::create(seq->getDuration() + tween),
        CCCallFunc::create(this, callfunc_selector(CCBAnimationManager::sequenceCompleted)));
    m_rootNode->runAction(completion);
    // Callback and sound keyframes count from this call, without the tween: with a tween of 0.5, a
    // sound at 1 plays after 1 second, while a node's keyframe at 1 is reached after 1.5.
    if (seq->getCallbackChannel() != nullptr) {
        if (auto* action = static_cast<CCAction*>(actionForCallbackChannel(seq->getCallbackChannel()))) {
            m_rootNode->runAction(action);
        }
    }
    if (seq->getSoundChannel() != nullptr) {
        if (auto* action = static_cast<CCAction*>(actionForSoundChannel(seq->getSoundChannel()))) {
            m_rootNode->runAction(action);
        }
    }
    // Held while it runs: a later setSequences may drop the list it came from.
    seq->retain();
    // The retain comes before this release because replaying the running sequence makes both the
    // same object.
    releaseIf(m_runningSequence);
    m_runningSequence = seq;

    // The watch ignores nodes without actions, so this has to follow the starting of the actions.
    UnshownNodeWatch::add(m_rootNode);
    CCDICT_FOREACH(m_nodeSequences, nodeEntry) {
        UnshownNodeWatch::add(reinterpret_cast<CCNode*>(nodeEntry->getIntKey()));
    }
}

// A name that is not found is logged with the names there are, then passed on as -1, which leaves
// the running sequence alone. A null name skips the list.
void CCBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const char* name, float tween) {
    const int id = getSequenceId(name);
    if (id == -1 && name != nullptr) {
        // The id line that follows says -1, which names nothing a studio
        // wrote: say which name was asked for and which there are.
        const unsigned int count = m_sequences != nullptr ? m_sequences->count() : 0;
        std::string names;
        bool found = false;
        for (unsigned int i = 0; i < count; ++i) {
            const std::string each = static_cast<CCBSequence*>(m_sequences->objectAtIndex(i))->getName();
            // The search goes through the whole list although at most eight names are shown. It
            // also covers a sequence that exists but has -1 as its own id, which must not be
            // reported as missing.
            found = found || each == name;
            if (i < kSequenceNamesShown) {
                names += (i == 0 ? "" : ", ") + each;
            }
        }
        if (!found) {
            CCLog("CCBReader: no sequence named \"%s\" (%s%s%s)", name,
                  count == 0 ? "the document has none" : "it has: ", names.c_str(),
                  count > kSequenceNamesShown ? ", ..." : "");
        }
    }
    runAnimationsForSequenceIdTweenDuration(id, tween);
}

void CCBAnimationManager::runAnimationsForSequenceNamed(const char* name) {
    // A tween of 0 sets the first values at once instead of moving to them.
    runAnimationsForSequenceNamedTweenDuration(name, 0);
}

void CCBAnimationManager::runAnimations(int id, float tween) { runAnimationsForSequenceIdTweenDuration(id, tween); }

void CCBAnimationManager::runAnimations(const char* name, float tween) {
    runAnimationsForSequenceNamedTweenDuration(name, tween);
}

void CCBAnimationManager::runAnimations(const char* name) { runAnimationsForSequenceNamed(name); }

// The target is retained until it is replaced or this manager is destroyed. Passing null for
// either argument turns the callback off.
void CCBAnimationManager::setAnimationCompletedCallback(CCObject* target, SEL_CallFunc callback) {
    if (target != nullptr) {
        target->retain();
    }
    releaseIf(m_target);
    m_target = target;
    m_animationCompleteCallbackFunc = callback;
}

// The key must have the form that actionForCallbackChannel builds, target type, colon and name, as
// in "1:onDone". A null function or an empty key is ignored, and does not remove an earlier entry.
void CCBAnimationManager::setCallFunc(CCCallFunc* callFunc, const std::string& key) {
    if (callFunc != nullptr && !key.empty()) {
        m_keyframeCallFuncs->setObject(callFunc, key);
    }
}

// Puts the property where the sequence starts. The first keyframe's value is used whatever its
// time, so a keyframe at 1 second already shows from the start; without keyframes the base value
// is used.
void CCBAnimationManager::setFirstFrame(CCNode* node, CCBSequenceProperty* prop, float tween) {
    CCArray* keyframes = prop->getKeyframes();
    if (keyframes->count() == 0) {
        if (CCObject* base = getBaseValue(node, prop->getName())) {
            setAnimatedProperty(prop->getName(), node, base, tween);
        }
        return;
    }
    auto* first = static_cast<CCBKeyframe*>(keyframes->objectAtIndex(0));
    setAnimatedProperty(prop->getName(), node, first->getValue(), tween);
}

void CCBAnimationManager::runAction(CCNode* node, CCBSequenceProperty* prop, float tween) {
    CCArray* keyframes = prop->getKeyframes();
    if (keyframes->count() < 2) {
        return; // a lone keyframe is a base value, not an animation
    }
    CCArray* actions = CCArray::create();
    auto* k0 = static_cast<CCBKeyframe*>(keyframes->objectAtIndex(0));
    // With keyframes at 1, 2 and 4 and a tween of 0.5, the node waits 1.5 seconds, then runs
    // segments of 1 and 2 seconds, ending 4.5 seconds after the call.
    const float first = k0->getTime() + tween;
    if (first > 0) {
        actions->addObject(CCDelayTime::create(first));
    }
    // A segment goes to the later keyframe's value with the earlier keyframe's easing, so the last
    // keyframe's easing has no effect. A segment that getAction cannot make is left out together
    // with its time.
    for (unsigned int i = 0; i + 1 < keyframes->count(); ++i) {
        auto* a = static_cast<CCBKeyframe*>(keyframes->objectAtIndex(i));
        auto* b = static_cast<CCBKeyframe*>(keyframes->objectAtIndex(i + 1));
        if (CCActionInterval* action = getAction(a, b, prop->getName(), node)) {
            actions->addObject(getEaseAction(action, a->getEasingType(), a->getEasingOpt()));
        }
    }
    if (auto* sequence = CCSequence::create(actions)) {
        node->runAction(sequence);
    }
}

// A node without a parent is measured against the container of the document.
CCSize CCBAnimationManager::parentSizeOf(CCNode* node) {
    return node->getParent() != nullptr ? node->getParent()->getContentSize() : m_rootContainerSize;
}

// Makes the action that leads to the value of k1. k0 supplies just the start time, since the
// actions take their start value from the node when they begin; null stands for time 0. A numeric
// value of the wrong type counts as 0.
CCActionInterval* CCBAnimationManager::getAction(CCBKeyframe* k0, CCBKeyframe* k1, const char* propName, CCNode* node) {
    const float duration = k1->getTime() - (k0 != nullptr ? k0->getTime() : 0.0f);
    CCObject* value = k1->getValue();
    const std::string name = propName;
    auto* scalar = dynamic_cast<CCBValue*>(value);
    auto* pair = dynamic_cast<CCArray*>(value);
    if (name == "rotation" || name == "rotationX" || name == "rotationY") {
        const float angle = scalar != nullptr ? scalar->getFloatValue() : 0.0f;
        if (name == "rotation") {
            return CCBRotateTo::create(duration, angle);
        }
        return name == "rotationX" ? static_cast<CCActionInterval*>(CCBRotateXTo::create(duration, angle))
                                   : static_cast<CCActionInterval*>(CCBRotateYTo::create(duration, angle));
    }
    if (name == "opacity") {
        return CCFadeTo::create(duration, scalar != nullptr ? scalar->getByteValue() : 0);
    }
    if (name == "color") {
        auto* colour = dynamic_cast<ccColor3BWapper*>(value);
        const ccColor3B c = colour != nullptr ? colour->getColor() : ccColor3B{0, 0, 0};
        return CCTintTo::create(duration, c.r, c.g, c.b);
    }
    // Visibility has no values in between, so the switch waits for the end of the segment: shown
    // at 1 and hidden at 3 keeps the node visible until 3.
    if (name == "visible") {
        const bool shown = scalar != nullptr && scalar->getBoolValue();
        return CCSequence::createWithTwoActions(CCDelayTime::create(duration),
                                                shown ? static_cast<CCFiniteTimeAction*>(CCShow::create())
                                                      : static_cast<CCFiniteTimeAction*>(CCHide::create()));
    }
    if (name == "displayFrame") {
        return CCSequence::createWithTwoActions(CCDelayTime::create(duration),
                                                CCBSetSpriteFrame::create(dynamic_cast<CCSpriteFrame*>(value)));
    }
    // The position type comes from the base value and is resolved now, against the parent's
    // present size. A parent resized later affects the movement only when the sequence is played
    // again.
    if (name == "position") {
        auto* base = dynamic_cast<CCArray*>(getBaseValue(node, propName));
        const int type = intAt(base, 2);
        const CCPoint at =
            getAbsolutePosition(CCPoint(floatAt(pair, 0), floatAt(pair, 1)), type, parentSizeOf(node), propName);
        return CCMoveTo::create(duration, at);
    }
    if (name == "scale") {
        auto* base = dynamic_cast<CCArray*>(getBaseValue(node, propName));
        float x = floatAt(pair, 0);
        float y = floatAt(pair, 1);
        // With a resolution scale of 2, a keyframe scale of 0.5 becomes 1. Other scale types use
        // the keyframe's numbers as they are.
        if (intAt(base, 2) == kCCBScaleTypeMultiplyResolution) {
            x *= CCBReader::getResolutionScale();
            y *= CCBReader::getResolutionScale();
        }
        return CCScaleTo::create(duration, x, y);
    }
    if (name == "skew") {
        return CCSkewTo::create(duration, floatAt(pair, 0), floatAt(pair, 1));
    }
    CCLog("CCBReader: Failed to create animation for property: %s", propName);
    return nullptr;
}

// Wraps a segment in its easing. easingOpt matters for types 2 to 7 alone, type 1 is linear and
// needs no wrapper, and an unknown type is logged and played linearly.
CCActionInterval* CCBAnimationManager::getEaseAction(CCActionInterval* action, int easingType, float easingOpt) {
    if (dynamic_cast<CCSequence*>(action) != nullptr) {
        return action; // a switch after a delay is never eased
    }
    switch (easingType) {
    // Between keyframes at 1 and 3 the value of the second shows from about 1 and is held until 3.
    case 0: return CCBEaseInstant::create(action);
    case 1: return action;
    case 2: return CCEaseIn::create(action, easingOpt);
    case 3: return CCEaseOut::create(action, easingOpt);
    case 4: return CCEaseInOut::create(action, easingOpt);
    case 5: return CCEaseElasticIn::create(action, easingOpt);
    case 6: return CCEaseElasticOut::create(action, easingOpt);
    case 7: return CCEaseElasticInOut::create(action, easingOpt);
    case 8: return CCEaseBounceIn::create(action);
    case 9: return CCEaseBounceOut::create(action);
    case 10: return CCEaseBounceInOut::create(action);
    case 11: return CCEaseBackIn::create(action);
    case 12: return CCEaseBackOut::create(action);
    case 13: return CCEaseBackInOut::create(action);
    default: CCLog("CCBReader: Unkown easing type %d", easingType); return action;
    }
}

// Gives a property a value, at once or over the tween. Both ways have to treat the property names
// and the position and scale types alike, so a new property needs a branch here and one in
// getAction.
void CCBAnimationManager::setAnimatedProperty(const char* propName, CCNode* node, CCObject* value, float tween) {
    if (tween > 0) {
        // A temporary keyframe at time tween, with no predecessor, makes getAction return an
        // action lasting exactly the tween. The easing type is not read on this path, as the
        // action is run without getEaseAction.
        auto* keyframe = new CCBKeyframe();
        keyframe->autorelease();
        keyframe->setValue(value);
        keyframe->setTime(tween);
        keyframe->setEasingType(1);
        if (CCActionInterval* action = getAction(nullptr, keyframe, propName, node)) {
            node->runAction(action);
        }
        return;
    }
    const std::string name = propName;
    auto* scalar = dynamic_cast<CCBValue*>(value);
    auto* pair = dynamic_cast<CCArray*>(value);
    if (name == "position") {
        auto* base = dynamic_cast<CCArray*>(getBaseValue(node, propName));
        node->setPosition(getAbsolutePosition(CCPoint(floatAt(pair, 0), floatAt(pair, 1)), intAt(base, 2),
                                              parentSizeOf(node), propName));
    } else if (name == "scale") {
        auto* base = dynamic_cast<CCArray*>(getBaseValue(node, propName));
        setRelativeScale(node, floatAt(pair, 0), floatAt(pair, 1), intAt(base, 2), propName);
    } else if (name == "skew") {
        node->setSkewX(floatAt(pair, 0));
        node->setSkewY(floatAt(pair, 1));
    } else if (name == "rotation" || name == "rotationX" || name == "rotationY") {
        const float angle = scalar != nullptr ? scalar->getFloatValue() : 0.0f;
        if (name == "rotation") {
            node->setRotation(angle);
        } else if (name == "rotationX") {
            node->setRotationX(angle);
        } else {
            node->setRotationY(angle);
        }
    } else if (name == "opacity") {
        // Opacity and colour need a node with the colour protocol. Other nodes, and values of the
        // wrong type, leave the property unchanged, whereas a rotation without a usable value
        // becomes 0.
        if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(node); rgba != nullptr && scalar != nullptr) {
            rgba->setOpacity(scalar->getByteValue());
        }
    } else if (name == "displayFrame") {
        auto* sprite = dynamic_cast<CCSprite*>(node);
        auto* frame = dynamic_cast<CCSpriteFrame*>(value);
        if (sprite != nullptr && frame != nullptr) {
            sprite->setDisplayFrame(frame);
        }
    } else if (name == "color") {
        auto* rgba = dynamic_cast<CCRGBAProtocol*>(node);
        auto* colour = dynamic_cast<ccColor3BWapper*>(value);
        if (rgba != nullptr && colour != nullptr) {
            rgba->setColor(colour->getColor());
        }
    } else if (name == "visible") {
        // A missing or unsuitable value hides the node.
        node->setVisible(scalar != nullptr && scalar->getBoolValue());
    } else {
        CCLog("unsupported property name is %s", propName);
    }
}

// The keyframe value holds the callback's name and its target type as text: 1 means the root node,
// 2 the owner, anything else no target. A keyframe that yields no call still keeps its delay, so
// those after it stay on time.
CCObject* CCBAnimationManager::actionForCallbackChannel(CCBSequenceProperty* channel) {
    return keyframeSequence(channel, [&](CCArray* value, CCArray* actions) {
        const std::string callbackName = textAt(value, 0);
        const int targetType = ccAtoi(textAt(value, 1));
        if (m_jsControlled) {
            std::string key;
            {
                CLocaleScope cLocale;
                key = std::to_string(targetType) + ":" + callbackName;
            }
            // Under script control the registered function is the one source, and the resolver
            // below is not asked. A copy goes into the sequence, so one registered function can
            // serve several keyframes and runs; the array's reference keeps it once the
            // autorelease is done.
            if (auto* callFunc = dynamic_cast<CCCallFunc*>(m_keyframeCallFuncs->objectForKey(key))) {
                auto* copy = static_cast<CCCallFunc*>(callFunc->copy());
                copy->autorelease();
                actions->addObject(copy);
            }
            return;
        }
        CCObject* target = targetType == 1 ? static_cast<CCObject*>(m_rootNode) : targetType == 2 ? m_owner : nullptr;
        if (target == nullptr || callbackName.empty()) {
            return; // ignored: a callback keyframe without a target or a name calls nothing
        }
        // The target resolves its own callbacks, so one that is no resolver gets none. CCCallFuncN
        // passes on the node the action runs on, which here is the root, even when the target is
        // the owner.
        if (auto* resolver = dynamic_cast<CCBSelectorResolver*>(target)) {
            if (SEL_CallFuncN selector = resolver->onResolveCCBCCCallFuncSelector(target, callbackName.c_str())) {
                actions->addObject(CCCallFuncN::create(target, selector));
            }
        }
    });
}

CCObject* CCBAnimationManager::actionForSoundChannel(CCBSequenceProperty* channel) {
    return keyframeSequence(channel, [](CCArray* value, CCArray* actions) {
        // The value holds the file, pitch, pan and gain in this order, the numbers as text.
        // Missing parts are read as empty text.
        actions->addObject(CCBSoundEffect::create(textAt(value, 0), static_cast<float>(ccAtof(textAt(value, 1))),
                                                  static_cast<float>(ccAtof(textAt(value, 2))),
                                                  static_cast<float>(ccAtof(textAt(value, 3)))));
    });
}

void CCBAnimationManager::sequenceCompleted() {
    if (m_runningSequence == nullptr) {
        return; // ignored: no sequence runs, none completes
    }
    // The name and the chained id are taken first, since the release below may free the sequence.
    // The running sequence is cleared before the listeners are called, so they see none running
    // and may start one themselves.
    const std::string name = m_runningSequence->getName();
    const int next = m_runningSequence->getChainedSequenceId();
    m_runningSequence->release();
    m_runningSequence = nullptr;
    if (m_lastCompletedSequenceName != name) {
        m_lastCompletedSequenceName = name;
    }
    // Keep this manager alive while listeners run: a delegate may drop the
    // document.
    retain();
    if (m_delegate != nullptr) {
        m_delegate->onSequenceCompleted(name.c_str());
    }
    if (m_target != nullptr && m_animationCompleteCallbackFunc != nullptr) {
        (m_target->*m_animationCompleteCallbackFunc)();
    }
    // The chain starts after both listeners, so a chained sequence that exists replaces whatever a
    // listener has just started.
    if (next != -1) {
        runAnimationsForSequenceIdTweenDuration(next, 0);
    }
    // This may free the manager, so nothing may follow that uses its members.
    release();
}

} // namespace engine::extension
