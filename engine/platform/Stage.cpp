// The one stage pointer and the director-less answers.
#include "platform/Stage.h"

namespace engine {

namespace {
// Holds the current stage and a maker that supplies one on demand. The free functions below go
// through Stage::current(), so even a plain query can create the stage, and each has a neutral
// outcome when there is none.
Stage* s_stage = nullptr;
void (*s_maker)() = nullptr;
} // namespace

Stage* Stage::current() {
    if (!s_stage && s_maker) {
        // The maker returns nothing: it has to call setCurrent(), or s_stage stays null and the
        // next call runs it again.
        s_maker();
    }
    return s_stage;
}

void Stage::setCurrent(Stage* stage) { s_stage = stage; }

void Stage::setMaker(void (*maker)()) { s_maker = maker; }

float stageContentScaleFactor() {
    Stage* stage = Stage::current();
    return stage ? stage->contentScaleFactor() : 1.0f;
}

CCPoint stageConvertToGL(const CCPoint& point) {
    Stage* stage = Stage::current();
    return stage ? stage->convertToGL(point) : point;
}

double stageRunningSeconds() {
    Stage* stage = Stage::current();
    return stage ? stage->runningSeconds() : 0.0;
}

bool stageDrawsInto(const CCEGLViewProtocol* view) {
    Stage* stage = Stage::current();
    return stage && stage->drawsInto(view);
}

void stageKeypadKey(KeypadKey key) {
    if (Stage* stage = Stage::current()) {
        stage->keypadKey(key);
    }
}

} // namespace engine
