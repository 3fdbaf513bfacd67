// Stage: what the platform, render and input code need of the director, seen
// from below it: the view metrics, the frame clock and the few requests the
// window makes. The director stands behind it while it exists (it registers
// itself when made and goes when destroyed); the code below the director
// reaches it only through this interface, so no layer under the scene
// includes the director.
//
// The stage is made on first use, as the director always was: the scene
// layer's registration (SceneRegistration.h) sets the maker. Where no maker
// is set (code without the scene, or a program that left its registration
// out) every query answers as a fresh director would (content
// scale 1, no time elapsed, points unconverted) and every request is dropped.
#pragma once

#include "cocoa/CCGeometry.h"
#include "keypad_dispatcher/CCKeypadDispatcher.h"
#include "platform/CCTime.h"

#include <functional>

namespace engine {

class CCEGLViewProtocol;

class Stage {
public:
    virtual ~Stage() = default;

    // The stage standing now, made on first use; null when nothing can make one.
    static Stage* current();
    // The director's side: stands for it from now on (null when it goes).
    static void setCurrent(Stage* stage);
    // The scene layer's maker of the stage (the director's creation).
    static void setMaker(void (*maker)());

    // --- view metrics ---
    virtual float contentScaleFactor() const = 0;
    // A point in view coordinates as the scene's (the director's convertToGL).
    virtual CCPoint convertToGL(const CCPoint& point) const = 0;
    // The view's design size changed: the scene is laid out in it, and the
    // GL defaults follow when the director has its view.
    virtual void designSizeChanged(const CCSize& designSize) = 0;
    // Whether this view is the one the director draws into.
    virtual bool drawsInto(const CCEGLViewProtocol* view) const = 0;

    // --- the frame clock ---
    // Seconds of running: frames drawn times the animation interval.
    virtual double runningSeconds() const = 0;
    virtual void setTimeSource(std::function<void(cc_timeval*)> source) = 0;

    // --- requests of the window and the frame driver ---
    virtual void mainLoop() = 0;
    virtual void drawScene() = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // The memory-warning purge.
    virtual void purgeCachedData() = 0;
    // The back or menu key, to the director's keypad dispatcher.
    virtual void keypadKey(KeypadKey key) = 0;
};

// The queries with their director-less answers.
float stageContentScaleFactor();
CCPoint stageConvertToGL(const CCPoint& point);
double stageRunningSeconds();
bool stageDrawsInto(const CCEGLViewProtocol* view);
// The request, dropped where no stage stands.
void stageKeypadKey(KeypadKey key);

} // namespace engine
