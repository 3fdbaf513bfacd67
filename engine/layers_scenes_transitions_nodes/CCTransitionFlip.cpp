// The recipes of the six flips: one orbit of the camera per half, the
// outgoing scene first, the incoming scene hidden until its half begins.
#include "layers_scenes_transitions_nodes/CCTransitionFlip.h"

#include "actions/CCActionCamera.h"
#include "actions/CCActionInstant.h"
#include "actions/CCActionInterval.h"

namespace engine {

namespace {

// The angles an orientation selects; the out angle Z and both delta
// angles X are always 0.
struct FlipAngles {
    // Start angle and turn of the incoming orbit, then the turn of the outgoing one, in degrees.
    // The outgoing orbit needs no start angle because it begins at 0.
    float inAngleZ;
    float inDeltaZ;
    float outDeltaZ;
};

// When the test holds, the outgoing scene turns from 0 to 90 and the incoming one from 270 to 360,
// which faces the viewer again. Otherwise they turn from 0 to -90 and from 90 to 0. Both are
// edge-on at the change between them, so the swap is not seen and the turn seems to go on in one
// direction.
FlipAngles flipAngles(bool testHolds) { return testHolds ? FlipAngles{270, 90, 90} : FlipAngles{90, -90, -90}; }

// Goes through the three-argument initialisation, so the orientation is stored before onEnter
// reads it.
template <class T> T* createOriented(float t, CCScene* scene, tOrientation orientation) {
    return createInitialised<T>([&](T* flip) { return flip->initWithDuration(t, scene, orientation); });
}

// The shared recipe: a flip, or a zoom flip (with one more show in the
// incoming sequence for the angular zoom flip).
class FlipRecipe {
public:
    enum Kind { kFlip, kZoomFlip, kZoomFlipAngular };

    // The two actions for the caller to run. They are autoreleased, so they have to be handed to
    // runOnScene before the current pool is drained.
    struct Actions {
        CCFiniteTimeAction* in;
        CCFiniteTimeAction* out;
    };

    // Sets the incoming scene up and gives the actions of both scenes.
    static Actions make(CCScene* in, float d, bool testHolds, float inAngleX, float outAngleX, Kind kind,
                        CCCallFunc* finish) {
        FlipAngles a = flipAngles(testHolds);
        float half = d / 2;
        // Hidden at once, not by an action, because the incoming scene is on top by default and
        // would cover the first half.
        in->setVisible(false);
        // Radius 1 with a change of 0 keeps the camera's distance, so the orbit only turns. The
        // angle X stays fixed too and sets the axis of the turn.
        CCActionInterval* inOrbit = CCOrbitCamera::create(half, 1, 0, a.inAngleZ, a.inDeltaZ, inAngleX, 0);
        CCActionInterval* outOrbit = CCOrbitCamera::create(half, 1, 0, 0, a.outDeltaZ, outAngleX, 0);
        CCFiniteTimeAction* inAction = nullptr;
        CCFiniteTimeAction* outAction = nullptr;
        if (kind == kFlip) {
            // With d of 2 the incoming scene waits until 1, is shown while edge-on, turns in until
            // 2 and then calls finish. The show must come before the orbit, or the turn would run
            // unseen.
            inAction = CCSequence::create(CCDelayTime::create(half), CCShow::create(), inOrbit, finish, nullptr);
            // The closing delay pads the sequence to the full duration d, the same length as the
            // incoming one.
            outAction = CCSequence::create(outOrbit, CCHide::create(), CCDelayTime::create(half), nullptr);
        } else {
            // Turn, growth and show start together when the second half begins.
            CCFiniteTimeAction* inSpawn =
                CCSpawn::create(inOrbit, CCScaleTo::create(half, 1), CCShow::create(), nullptr);
            // The extra show takes no time, so this sequence also lasts d.
            if (kind == kZoomFlipAngular) {
                inAction = CCSequence::create(CCDelayTime::create(half), inSpawn, CCShow::create(), finish, nullptr);
            } else {
                inAction = CCSequence::create(CCDelayTime::create(half), inSpawn, finish, nullptr);
            }
            // The outgoing scene has shrunk to half size when it is edge-on and hidden, which is
            // the size at which the incoming one appears.
            outAction = CCSequence::create(CCSpawn::create(outOrbit, CCScaleTo::create(half, 0.5f), nullptr),
                                           CCHide::create(), CCDelayTime::create(half), nullptr);
            // The scale-to starts from the scale the scene has at that moment, so this makes the
            // incoming scene grow from 0.5 to 1.
            in->setScale(0.5f);
        }
        return {inAction, outAction};
    }
};

} // namespace

// Defines both create functions and onEnter of one flip. testValue is the orientation that selects
// the first set of angles; any other value selects the second. Only the incoming sequence carries
// the finish action, so the hand-over is asked for once. The kind argument is the bare name of a
// FlipRecipe enumerator.
#define VELMO_FLIP(Name, defaultOrientation, testValue, inAngleX, outAngleX, kind)                                     \
    Name* Name::create(float t, CCScene* scene, tOrientation orientation) {                                            \
        return createOriented<Name>(t, scene, orientation);                                                            \
    }                                                                                                                  \
    Name* Name::create(float t, CCScene* scene) { return create(t, scene, defaultOrientation); }                       \
    void Name::onEnter() {                                                                                             \
        CCTransitionSceneOriented::onEnter();                                                                          \
        if (!hasScenes()) {                                                                                            \
            return;                                                                                                    \
        }                                                                                                              \
        FlipRecipe::Actions actions = FlipRecipe::make(m_pInScene, m_fDuration, m_eOrientation == (testValue),         \
                                                       (inAngleX), (outAngleX), FlipRecipe::kind, finishAction());     \
        runOnScene(m_pInScene, actions.in);                                                                            \
        runOnScene(m_pOutScene, actions.out);                                                                          \
    }

// The X flips and the angular ones test for right-over (1), the Y flips for up-over (0), and each
// default is the value tested for. A default flip therefore uses 270, 90 and 90. The two numbers
// after that are the angle X of the incoming and outgoing orbits: 0 or 90 for both, or -45 and 45
// for the diagonal.
VELMO_FLIP(CCTransitionFlipX, kOrientationRightOver, kOrientationRightOver, 0, 0, kFlip)
VELMO_FLIP(CCTransitionFlipY, kOrientationUpOver, kOrientationUpOver, 90, 90, kFlip)
VELMO_FLIP(CCTransitionFlipAngular, kOrientationRightOver, kOrientationRightOver, -45, 45, kFlip)
VELMO_FLIP(CCTransitionZoomFlipX, kOrientationRightOver, kOrientationRightOver, 0, 0, kZoomFlip)
VELMO_FLIP(CCTransitionZoomFlipY, kOrientationUpOver, kOrientationUpOver, 90, 90, kZoomFlip)
VELMO_FLIP(CCTransitionZoomFlipAngular, kOrientationRightOver, kOrientationRightOver, -45, 45, kZoomFlipAngular)

#undef VELMO_FLIP

} // namespace engine
