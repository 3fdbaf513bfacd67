// The scene layer's registration: the settings of its nodes, the maker of
// the stage (the layers below make the director through it on first use),
// the platform alert's presenter (CCMessageBox) and its overlay at the
// alert layer. Called once by each program after the render layer's
// registration and before it loads the settings; without it the layers
// below find no stage (platform/Stage.h says what they answer then) and an
// alert is its log line alone.
#pragma once

namespace engine {

// Idempotent: a test host may call it again.
void registerScene();

// Each file's own declarations, for registerScene() alone.
void declareGridSettings();
void declareMotionStreakSettings();
void declareTileMapSettings();
void declareParticleSettings();

} // namespace engine
