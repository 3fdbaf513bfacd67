// CCTransitionScene: the base of scene transitions, a scene the director runs
// in place of the one being replaced. It holds the outgoing scene (the one
// that ran when it was initialised) and the incoming one, draws both itself
// (they are not its children), sends each of them its enter and exit events
// once across the change, keeps touch dispatch off while it runs and hands
// the incoming scene to the director when its effect has finished.
//
// A change of scene asked for while a transition runs (a replace, push or
// pop before its hand-over) cuts it short: the director ends its effect where
// it stands (cutShort), switches from it as from a transition that has handed
// over, so each of its scenes gets its events once, and the change goes on
// from the incoming scene, which the transition has made the running one.
// CCTransitionSceneOriented adds an orientation; CCTransitionEaseScene is the
// interface of the transitions whose main action can be eased.
//
// A transition made without initWithDuration (a script's new) has no scenes:
// the director refuses to run it, and its enter, exit, draw, finish,
// hideOutShowIn and cleanup are refused (a script error inside a call from
// script, else one log line). A transition with no effect of its own (the
// plain base and the plain oriented one) hands over at the next tick.
#pragma once

#include "layers_scenes_transitions_nodes/CCScene.h"
#include "support/Create.h"

#include <vector>

namespace engine {

class CCAction;
class CCActionInterval;
class CCCallFunc;
class CCRenderTexture;

// The orientation of the flips: 0 is left-over for horizontal transitions and
// up-over for vertical ones, 1 right-over and down-over. Any other value is
// taken as the one a recipe does not test for.
enum tOrientation : int {
    kOrientationLeftOver = 0,
    kOrientationRightOver = 1,
    kOrientationUpOver = 0,
    kOrientationDownOver = 1,
};

// The tag and z of the child layer that the fades draw over both scenes.
inline constexpr int kSceneFade = static_cast<int>(0xFADEFADEu);
inline constexpr int kTransitionLayerZ = 2;

// The interface of the transitions whose main action can be eased. Not an
// object of its own: a pointer to it differs from the transition's address.
class CCTransitionEaseScene {
public:
    virtual ~CCTransitionEaseScene() = default;
    // The action to run in place of the given one: wrapped in an ease
    // action, or the same action.
    virtual CCActionInterval* easeActionWithAction(CCActionInterval* action) = 0;
};

class CCTransitionScene : public CCScene {
public:
    CCTransitionScene();
    ~CCTransitionScene() override;
    CCTransitionScene(const CCTransitionScene&) = delete;
    CCTransitionScene& operator=(const CCTransitionScene&) = delete;

    // Initialised and autoreleased; null when initWithDuration fails.
    static CCTransitionScene* create(float t, CCScene* scene);

    // Retains the incoming scene and the running one as the outgoing scene (a
    // new empty scene when none runs), then applies sceneOrder. A null scene,
    // the running scene as the incoming one, or a scene that leads back to
    // this transition is a programming error (a script error inside a call
    // from script). Called again, it lets the scenes of the first call go.
    // False when the scene's own init fails.
    virtual bool initWithDuration(float t, CCScene* scene);
    // The incoming scene drawn over the outgoing one.
    virtual void sceneOrder();

    // The node's draw, then both scenes, the one on top last.
    void draw() override;
    // Touch dispatch off, the outgoing scene told its exit starts, the
    // incoming scene entered. Notes whether a replace brought it in.
    void onEnter() override;
    // Touch dispatch on, the outgoing scene exited, the incoming scene told
    // the transition finished.
    void onExit() override;
    // The node's cleanup, and the outgoing scene's when the transition was
    // started by a replace.
    void cleanup() override;
    // Both scenes: the transition draws them and tells them of enter and
    // exit, so neither may lead back to it.
    void appendHeldNodes(std::vector<CCNode*>& held) const override;

    // Both scenes reset (position 0, scale 1, rotation 0, camera restored;
    // the incoming one visible, the outgoing one hidden) and the hand-over
    // scheduled for the next tick.
    void finish();
    // The incoming scene visible, the outgoing one hidden.
    void hideOutShowIn();
    // The scheduled hand-over: both scenes reset again (a zero-length action
    // may have stepped after finish), the director replaces this transition
    // with the incoming scene, and the outgoing scene is visible again for a
    // later pop. Nothing when another change was asked for since (the
    // transition is no longer the top of the director's stack): the director
    // cuts it short at its switch instead. The incoming scene of another
    // transition (a transition into a transition) waits until that one has
    // handed over to it.
    void setNewScene(float dt);
    // The director's, for a change asked for before the hand-over: the
    // effect ends where it stands. The actions and timers of the transition
    // and of its layers stop, so do the actions it ran on the two scenes, a
    // grid they turned on goes off again, and both scenes are at rest and
    // visible. The enter and exit events are left to the director's switch.
    void cutShort();
    // The director's: the scene the transition changes from, when the one
    // running as it comes in is not the one that ran at its initialisation
    // (it was made while another transition ran, or kept for later). Not
    // one that leads back to this transition (a transition that ran this one
    // as its incoming scene): the outgoing scene stays.
    void setOutScene(CCScene* scene);

    // Whether initWithDuration has given it its scenes.
    bool hasScenes() const { return m_pInScene != nullptr; }
    CCScene* getInScene() const { return m_pInScene; }
    CCScene* getOutScene() const { return m_pOutScene; }
    float getDuration() const { return m_fDuration; }
    bool isInSceneOnTop() const { return m_bIsInSceneOnTop; }

    // Makes every snapshot texture of the transitions fail (tests only).
    static void setSnapshotFailureForTesting(bool fail);

protected:
    // A window-sized RGBA8888 render texture centred on the window, its
    // sprite anchored at its centre; null (and logged) when it cannot be made.
    static CCRenderTexture* createSnapshotTexture();
    // For a transition that has nothing to animate: one log line, then the
    // hand-over at the next tick.
    void handOverAtOnce(const char* why);
    // The call-function actions of finish and hideOutShowIn on this
    // transition, the steps the recipes end and turn their sequences with.
    CCCallFunc* finishAction();
    CCCallFunc* hideOutShowInAction();
    // Refuses the use of a transition without scenes; true when usable.
    bool usable() const;
    // Runs one of the recipe's actions on one of the scenes, kept until the
    // transition exits so that cutShort can stop it.
    void runOnScene(CCScene* scene, CCAction* action);

    CCScene* m_pInScene;
    CCScene* m_pOutScene;
    float m_fDuration;
    bool m_bIsInSceneOnTop;
    bool m_bIsSendCleanup;

private:
    struct SceneAction {
        CCScene* scene;   // retained
        CCAction* action; // retained
        bool gridWasActive;
    };
    void releaseSceneActions();

    std::vector<SceneAction> m_sceneActions;
};

class CCTransitionSceneOriented : public CCTransitionScene {
public:
    CCTransitionSceneOriented();
    ~CCTransitionSceneOriented() override;

    // Autoreleased whatever the initialisation gave: never null.
    static CCTransitionSceneOriented* create(float t, CCScene* scene, tOrientation orientation);
    // The base initialisation; the orientation stored when it succeeded.
    // True in every case.
    virtual bool initWithDuration(float t, CCScene* scene, tOrientation orientation);
    using CCTransitionScene::initWithDuration;

    void onEnter() override;

    tOrientation getOrientation() const { return m_eOrientation; }

protected:
    tOrientation m_eOrientation;
};

// The create of every transition taking a duration and a scene: initialised
// by its two-argument initWithDuration and autoreleased, or null.
template <class T> T* createTransition(float t, CCScene* scene) {
    return createInitialised<T>([&](T* transition) { return transition->initWithDuration(t, scene); });
}

} // namespace engine
